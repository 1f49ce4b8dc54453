#!/usr/bin/env bash
# The renderer processes the bundled voice through the built plug-in and writes one
# non-empty WAV per output bus.
set -euo pipefail
render="$1"; plugin="$2"; voice="$3"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mapfile -t files < <("$render" --plugin "$plugin" --input "$voice" --out-dir "$out")
echo "${#files[@]} files written"
[ "${#files[@]}" -eq 14 ]
for f in "${files[@]}"; do
    [ -s "$f" ] || { echo "missing or empty: $f"; exit 1; }
done
[[ "${files[0]}" == */00-Main_Output.wav ]]
[[ "${files[13]}" == */13-All_MIDI_Voices.wav ]]
