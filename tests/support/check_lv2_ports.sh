#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The LV2 as an LV2 host sees it: two audio inputs (one stereo bus) and 28 audio
# outputs (fourteen stereo buses), each output in the port group of the bus the README's
# table gives it, on the side the table says.
set -euo pipefail
bundle_folder="$1"; readme="$2"
info=$(LV2_PATH="$bundle_folder" lv2info http://dorvik.invalid/plugins/kalune)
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

# The bundle's Turtle as JUCE writes it: each output port names its group and side, each group
# its bus.
python3 - "$bundle_folder/Dorvik Kalune.lv2/dsp.ttl" "$readme" <<'PY'
import re, sys
ttl = open(sys.argv[1]).read()
groups = dict(re.findall(r'plug:(output_group_\d+)\s+a pg:OutputGroup ;\s*lv2:name "([^"]+)"', ttl))
bundle = {}
for name, group, side in re.findall(
        r'lv2:name "Audio Out (\d+)" ;\s*pg:group plug:(output_group_\d+) ;\s*lv2:designation <[^>#]+#(left|right)>', ttl):
    bundle[int(name)] = (groups.get(group), side)
table = {}
for left, right, bus in re.findall(r"^\| Audio Out (\d+), (\d+) \| ([^|]+?) \|$", open(sys.argv[2]).read(), re.M):
    table[int(left)] = (bus, "left")
    table[int(right)] = (bus, "right")
if len(bundle) != 28:
    sys.exit("FAIL: read %d output ports with a group and a side from the bundle's Turtle, not 28" % len(bundle))
wrong = ["Audio Out %d: the bundle has %s, the README %s" % (n, bundle[n], table.get(n)) for n in sorted(bundle) if table.get(n) != bundle[n]]
if wrong or len(table) != 28:
    sys.exit("FAIL: the README's table of LV2 outputs does not match the bundle:\n    " + "\n    ".join(wrong or ["%d rows" % len(table)]))
print("the README's table of LV2 outputs matches the bundle")
PY
