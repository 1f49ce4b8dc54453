#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The renderer processes the bundled voice through the built plug-in with the main job's
# patch (three harmony voices, a MIDI note, output gain -9 dB) and writes one 32-bit float
# WAV per output bus, lined up with the input (the plug-in's latency taken off): the main
# output carries sound below full scale, the three voice buses in use, the first MIDI voice
# and the MIDI sum carry sound; the unused voice bus and MIDI voices 2 to 8 are silent.
set -euo pipefail
render="$1"; plugin="$2"; voice="$3"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mapfile -t files < <("$render" --plugin "$plugin" --input "$voice" --out-dir "$out" \
    --param-text Voice1State=On --param-text Voice1Pitch=4 \
    --param-text Voice2State=On --param-text Voice2Pitch=7 \
    --param-text Voice3State=On --param-text Voice3Pitch=-12 \
    --param-text Voice4State=Off --param-text OutputGain=-9dB --note 64:1.0:2.0)
echo "${#files[@]} files written"
[ "${#files[@]}" -eq 14 ]
[[ "${files[0]}" == */00-Main_Output.wav ]]
[[ "${files[13]}" == */13-All_MIDI_Voices.wav ]]

for f in "${files[@]}"; do
    sox --i "$f" 2>/dev/null | grep -q "32-bit Floating Point PCM" || { echo "not 32-bit float: $f"; exit 1; }
done

rms() { sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
for i in 0 1 2 3 5 13; do
    level=$(rms "${files[$i]}")
    echo "$(basename "${files[$i]}"): RMS $level"
    awk -v l="$level" 'BEGIN { exit !(l > 0.01) }' || { echo "expected sound on ${files[$i]}"; exit 1; }
done
peak=$(sox "${files[0]}" -n stat 2>&1 | awk '/(Maximum|Minimum) +amplitude/ {v = $3 < 0 ? -$3 : $3; if (v > p) p = v} END {print p}')
echo "main output peak $peak"
awk -v p="$peak" 'BEGIN { exit !(p < 1.0) }' || { echo "the main output reaches full scale"; exit 1; }
for i in 4 6 7 8 9 10 11 12; do
    level=$(rms "${files[$i]}")
    awk -v l="$level" 'BEGIN { exit !(l == 0) }' || { echo "expected silence on ${files[$i]}"; exit 1; }
done

# The first sample above a tenth of the peak, on the first channel.
onset() {
    sox "$1" -t f32 - remix 1 2>/dev/null | python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
x = struct.unpack("<%df" % (len(data) // 4), data)
peak = max(abs(v) for v in x)
print(next(i for i, v in enumerate(x) if abs(v) > 0.1 * peak))'
}
# The voice's first grain starts within a few milliseconds of the input's first sound; an
# output still delayed by the plug-in's latency (2048 samples here) starts far later.
input_onset=$(onset "$voice")
voice_onset=$(onset "${files[1]}")
echo "onset: input $input_onset, Voice 1 $voice_onset (samples)"
[ "$voice_onset" -gt $((input_onset - 512)) ] && [ "$voice_onset" -lt $((input_onset + 512)) ] \
    || { echo "Voice 1 does not line up with the input"; exit 1; }
