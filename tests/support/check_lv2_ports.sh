#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The LV2 as an LV2 host sees it: two audio inputs (one stereo bus) and 28 audio
# outputs (fourteen stereo buses).
set -euo pipefail
info=$(LV2_PATH="$1" lv2info http://dorvik.invalid/plugins/kalune)
echo "$info" | grep -q "Name: *Dorvik Kalune"
# A port's types are listed on the lines after "Port N:", in no fixed order.
counts=$(echo "$info" | awk '
    /^\tPort [0-9]+:/ { if (audio) { if (input) ins++; if (output) outs++ } audio = input = output = 0; next }
    /lv2core#AudioPort/ { audio = 1 }
    /lv2core#InputPort/ { input = 1 }
    /lv2core#OutputPort/ { output = 1 }
    END { if (audio) { if (input) ins++; if (output) outs++ } print ins + 0, outs + 0 }')
read -r inputs outputs <<< "$counts"
echo "audio inputs: $inputs, audio outputs: $outputs"
[ "$inputs" -eq 2 ] && [ "$outputs" -eq 28 ]
