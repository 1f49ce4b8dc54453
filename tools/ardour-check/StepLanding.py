# SPDX-License-Identifier: GPL-3.0-or-later
# Where a pitch step lands in an export: the first time (the centre of a 20 ms window, 1 ms
# apart) from which on the signal repeats at the new period better than at the old one,
# printed in ms after the given time. Plain Python: a comparison of two lags needs no library.
# StepLanding.py <wav> <step at, s> <Hz before> <Hz after>
import struct
import sys
import wave

path, at, before, after = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
w = wave.open(path)
raw = w.readframes(w.getnframes())
rate, channels = w.getframerate(), w.getnchannels()
x = struct.unpack("<%dh" % (len(raw) // 2), raw)[::channels]
window, hop = int(0.02 * rate), int(0.001 * rate)


def mismatch(start, period):
    """How far the window differs from itself one period on (fractional periods interpolated)."""
    whole = int(period)
    part = period - whole
    total = 0.0
    for n in range(start, start + window):
        v = x[n] - (x[n + whole] * (1.0 - part) + x[n + whole + 1] * part)
        total += v * v
    return total


landed = None
last = min(len(x) - window - int(rate / min(before, after)) - 2, int((at + 0.7) * rate))
for start in range(int((at - 0.3) * rate), last, hop):
    stepped = mismatch(start, rate / after) < mismatch(start, rate / before)
    if stepped and landed is None:
        landed = (start + window / 2) / rate
    elif not stepped:
        landed = None
print("%.1f ms" % ((landed - at) * 1000.0) if landed is not None else "no step")
