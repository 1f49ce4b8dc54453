#!/usr/bin/env bash
# The renderer processes the bundled voice through the built plug-in with three harmony
# voices and a MIDI note, and writes one WAV per output bus; the main output, the three
# voice buses in use and the first MIDI voice carry sound, the unused voice bus is silent.
set -euo pipefail
render="$1"; plugin="$2"; voice="$3"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mapfile -t files < <("$render" --plugin "$plugin" --input "$voice" --out-dir "$out" \
    --param-text Voice1State=On --param-text Voice1Pitch=4 \
    --param-text Voice2State=On --param-text Voice2Pitch=7 \
    --param-text Voice3State=On --param-text Voice3Pitch=-12 \
    --param-text Voice4State=Off --note 64:1.0:2.0)
echo "${#files[@]} files written"
[ "${#files[@]}" -eq 14 ]
[[ "${files[0]}" == */00-Main_Output.wav ]]
[[ "${files[13]}" == */13-All_MIDI_Voices.wav ]]

rms() { sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
for i in 0 1 2 3 5 13; do
    level=$(rms "${files[$i]}")
    echo "$(basename "${files[$i]}"): RMS $level"
    awk -v l="$level" 'BEGIN { exit !(l > 0.01) }' || { echo "expected sound on ${files[$i]}"; exit 1; }
done
level=$(rms "${files[4]}")
awk -v l="$level" 'BEGIN { exit !(l == 0) }' || { echo "expected silence on ${files[4]}"; exit 1; }
