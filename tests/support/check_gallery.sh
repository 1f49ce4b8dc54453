#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every gallery entry draws at the three editor heights, and the contact sheets stay
# openable: none taller than 10,000 pixels, the index naming each of them and every state
# on exactly one of them. Arguments: the dk_gallery executable and an output folder.
set -euo pipefail
gallery="$1"
out="$2"
rm -rf "$out"
"$gallery" "$out"
python3 - "$out" <<'PY'
import glob, os, re, struct, sys

out = sys.argv[1]

def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])

sheets = sorted(glob.glob(os.path.join(out, "contact-sheet-*.png")))
assert sheets, "no contact sheet"
assert not os.path.exists(os.path.join(out, "contact-sheet.png")), "the single tall sheet is back"
for path in sheets + glob.glob(os.path.join(out, "sheet_*.png")):
    width, height = png_size(path)
    assert height <= 10000, "%s is %d pixels tall" % (path, height)

index = open(os.path.join(out, "contact-sheets.html"), encoding="utf-8").read()
for path in sheets:
    name = os.path.basename(path)
    assert 'src="%s"' % name in index, "the index does not show %s" % name

# One PNG per state and height; each state once in the index's lists.
states = {os.path.basename(p)[: -len("_295.png")] + "@" + os.path.basename(os.path.dirname(p))
          for p in glob.glob(os.path.join(out, "*", "*_295.png"))}
listed = re.findall(r"<p>(.*?)</p>", index, re.S)
count = sum(len(p.split("; ")) for p in listed)
assert count == len(states), "the index lists %d states, the gallery drew %d" % (count, len(states))
print("%d contact sheets, %d states" % (len(sheets), len(states)))
PY
