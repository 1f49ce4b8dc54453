#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fences a renderer that plays a MIDI file wrongly: events moved to the start of their block,
# a channel or track left out, controllers, pitch bend or pressure dropped, and a tempo map
# that never reaches the plug-in (the arpeggiator then steps at the default tempo).
set -euo pipefail
render="$1"; plugin="$2"
midi_writer="$(cd "$(dirname "$0")/../.." && pwd)/scripts/write_midi.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A steady tone the MIDI voices shift, so each voice's level and pitch can be read anywhere.
sox -n -r 44100 -c 1 -b 16 "$work/tone.wav" synth 5 sine 220 vol 0.5
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# measure FILE WHAT [ARGS], on both channels summed (the dispatch routing pans successive
# arpeggiator notes hard left and right, so one channel alone misses every other note):
# onset FROM (the first sample from FROM on above 1e-6, or -1),
# peak A B (seconds), freq A B (from the zero crossings), onsets (where bursts start, seconds).
measure() {
    sox "$1" -t f32 - remix -m 1,2 2>/dev/null | python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
x = struct.unpack("<%df" % (len(data) // 4), data)
rate, what, args = 44100, sys.argv[1], [float(a) for a in sys.argv[2:]]
if what == "onset":
    print(next((i for i in range(int(args[0]), len(x)) if abs(x[i]) > 1e-6), -1))
elif what in ("peak", "freq"):
    seg = x[int(args[0] * rate):int(args[1] * rate)]
    if what == "peak":
        print("%.4f" % max(abs(v) for v in seg))
    else:
        crossings = sum(1 for i in range(1, len(seg)) if (seg[i - 1] < 0) != (seg[i] < 0))
        print("%.1f" % (crossings / 2 / (args[1] - args[0])))
elif what == "onsets":
    w = int(rate * 0.002)
    env = [max(abs(v) for v in x[i:i + w]) for i in range(0, len(x) - w, w)]
    top, below, found = max(env), True, []
    for k, e in enumerate(env):
        if below and e > 0.3 * top:
            found.append("%.3f" % (k * w / rate))
            below = False
        elif e < 0.1 * top:
            below = True
    print(" ".join(found))
' "${@:2}"
}
near() { awk -v a="$1" -v b="$2" -v tol="$3" 'BEGIN { d = a - b; exit !(d <= tol && -d <= tol) }'; }

# Two tracks at 120 beats a minute (45.9375 samples a tick at 44.1 kHz). Channel 1: a note
# from tick 992 (sample 45570) to 1472 (67620), held on by the sustain pedal from 1400 to
# 2400 (110250). Channel 10: a note from tick 1200 (55125) to 2400, bent up an octave at
# 1600 (1.667 s) and silenced by channel pressure at 2000 (2.083 s) through a pressure
# route to the MIDI voices' volume.
python3 "$midi_writer" "$work/two-channels.mid" <<'MIDI'
division 480
track
0 ff 51 07a120
992 90 40 64
1400 b0 40 7f
1472 80 40 40
2400 b0 40 00
track
1200 99 43 64
1600 e9 00 50
2000 d9 7f
2400 89 43 40
MIDI
# Blocks of 4096 samples: an event moved to its block's start would come ~500 and ~1900
# samples early.
"$render" --plugin "$plugin" --input "$work/tone.wav" --out-dir "$work/two" --midi "$work/two-channels.mid" --block 4096 \
    --param-text PressureDestination1=MidiVolume --param-text PressureAmount1=-100% >/dev/null 2>"$work/stderr" \
    || { fail "the two-channel file was refused"; sed 's/^/    /' "$work/stderr"; }
voice1="$work/two/05-MIDI_Voice_1.wav"; voice2="$work/two/06-MIDI_Voice_2.wav"
# A voice starts at its next grain, within one period of the lowest pitch it follows.
for case in "$voice1 45570" "$voice2 55125"; do
    read -r file at <<<"$case"
    onset=$(measure "$file" onset 0)
    echo "$(basename "$file"): note at sample $at, sound from $onset"
    [ "$onset" -ge "$at" ] && [ "$onset" -lt $((at + 512)) ] || fail "$(basename "$file") starts at $onset, not at the note ($at)"
done
held=$(measure "$voice1" peak 1.8 2.4)
echo "MIDI Voice 1 under the sustain pedal, after its note-off: peak $held"
awk -v p="$held" 'BEGIN { exit !(p > 0.1) }' || fail "the sustain pedal did not hold MIDI Voice 1"
before=$(measure "$voice2" freq 1.3 1.6); bent=$(measure "$voice2" freq 1.75 2.05)
echo "MIDI Voice 2: $before Hz, bent $bent Hz"
near "$before" 392 30 && near "$bent" 784 45 || fail "the pitch bend did not move MIDI Voice 2 an octave up ($before Hz, then $bent Hz)"
loud=$(measure "$voice2" peak 1.3 1.6); pressed=$(measure "$voice2" peak 2.2 2.4)
echo "MIDI Voice 2: peak $loud, under full pressure $pressed"
awk -v a="$loud" -v b="$pressed" 'BEGIN { exit !(b < 0.1 * a) }' || fail "channel pressure did not reach MIDI Voice 2"

# The tempo map: 100 beats a minute for four beats (to 2.4 s), then 150 (0.4 s a beat); one
# note held for eight beats. The arpeggiator, stepping on the host's beats, may only start
# notes on the map's beats, and after the change on beats of the new tempo.
python3 "$midi_writer" "$work/tempo-map.mid" <<'MIDI'
division 480
track
0 ff 51 0927c0
0 ff 58 04 02 18 08
1920 ff 51 061a80
track
0 90 40 64
3840 80 40 40
MIDI
"$render" --plugin "$plugin" --input "$work/tone.wav" --out-dir "$work/arp" --midi "$work/tempo-map.mid" \
    --param-text ArpState=On --param-text ArpSyncMode=Beat --param-text ArpSyncRate=1/4 --param-text ArpGate=70% \
    >/dev/null 2>"$work/stderr" || { fail "the tempo-map file was refused"; sed 's/^/    /' "$work/stderr"; }
onsets=$(measure "$work/arp/13-All_MIDI_Voices.wav" onsets)
echo "arpeggiator notes start at: $onsets s"
beats="0 0.6 1.2 1.8 2.4 2.8 3.2 3.6"
count=0; afterChange=0
for onset in $onsets; do
    count=$((count + 1))
    onBeat=0
    for beat in $beats; do near "$onset" "$beat" 0.01 && onBeat=1; done
    [ "$onBeat" -eq 1 ] || fail "an arpeggiator note starts at $onset s, off the tempo map's beats ($beats)"
    near "$onset" 2.8 0.01 || near "$onset" 3.2 0.01 && afterChange=1
done
[ "$count" -ge 4 ] || fail "only $count arpeggiator notes"
[ "$afterChange" -eq 1 ] || fail "no arpeggiator note on a beat of the second tempo (2.8 s or 3.2 s)"

[ "$failures" -eq 0 ] && echo "the MIDI file plays at its exact samples, on every channel, under its tempo map"
exit "$failures"
