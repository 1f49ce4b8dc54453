# SPDX-License-Identifier: GPL-3.0-or-later
# When the voices start in an export, against the note-ons: for each note, the first sample
# after (note-on - 100 ms) whose magnitude reaches a tenth (-20 dB) of the peak the note
# holds from 100 to 400 ms after its note-on. Prints the earliest and the latest onset, in
# ms after the note-on, and the level before the first note.
# Onsets.py <export>.wav <note-on s> ...
import math
import struct
import sys
import wave

w = wave.open(sys.argv[1])
rate, channels, frames = w.getframerate(), w.getnchannels(), w.getnframes()
raw = w.readframes(frames)
width = w.getsampwidth()
if width == 2:
    values = struct.unpack("<%dh" % (len(raw) // 2), raw)
    scale = 32768.0
elif width == 3:
    values = [int.from_bytes(raw[i:i + 3], "little", signed=True) for i in range(0, len(raw), 3)]
    scale = 8388608.0
else:
    sys.exit("Onsets.py: %d-byte samples are not read here" % width)
x = [abs(values[i * channels]) / scale for i in range(frames)]
notes = [float(a) for a in sys.argv[2:]]


def ms(n):
    return int(n * rate / 1000)


onsets = []
for t in notes:
    at = int(t * rate)
    held = max(x[at + ms(100):at + ms(400)])
    if held < 0.001:
        print("no voice on the note at %.2f s (peak %s)" % (t, "%.1f dB" % (20 * math.log10(held)) if held > 0 else "silent"))
        sys.exit(0)
    start = at - ms(100)
    k = next((k for k in range(start, at + ms(400)) if x[k] >= 0.1 * held), None)
    onsets.append((k - at) * 1000.0 / rate)
first = int(notes[0] * rate)
before = max(x[first - ms(300):first - ms(100)])
print("%+.1f to %+.1f ms (before the first note %s)" % (
    min(onsets), max(onsets), "%.1f dB" % (20 * math.log10(before)) if before > 0 else "silent"))
