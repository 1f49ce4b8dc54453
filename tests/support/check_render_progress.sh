#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A long render on a terminal shows how far it has come (seconds rendered of the total, then
# the files being written) on one line that rewrites itself a few times a second at most, and
# clears it before the summary; with standard error in a file or a pipe, none of that appears.
set -euo pipefail
render="$1"; plugin="$2"; voice="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Half the rate and one channel: long enough to take a while, light on the disk.
sox "$voice" -r 22050 -c 1 "$work/long.wav" repeat 4
args=(--plugin "$plugin" --input "$work/long.wav" --out-dir "$work/out" --param-text Voice1State=On --param-text Voice2State=On)

# Standard error on a terminal of its own.
python3 - "$work/terminal" "$render" "${args[@]}" <<'PY' || failures=$((failures + 1))
import os, pty, re, subprocess, sys, time

master, slave = pty.openpty()
start = time.monotonic()
run = subprocess.Popen(sys.argv[2:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave)
os.close(slave)
data = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:  # the terminal's other side closed
        break
    if not chunk:
        break
    data += chunk
elapsed = time.monotonic() - start
code = run.wait()
text = data.decode("utf-8", "replace")
open(sys.argv[1], "w").write(text)

total = re.search(r"32-bit float WAV, ([0-9.]+ s) each", text)
updates = re.findall(r"\rdk-render: (rendered [0-9.]+ s of [0-9.]+ s|writing file \d+ of \d+)", text)
rendered = [u for u in updates if u.startswith("rendered")]
problems = []
if code != 0 or total is None:
    problems.append("the render failed (exit %d)" % code)
elif not rendered or any(not u.endswith(" of " + total.group(1)) for u in rendered):
    problems.append("no line of seconds rendered of the total, %s" % total.group(1))
if not any(u.startswith("writing file 1 of 14") for u in updates):
    problems.append("no line for the files being written")
# A new stage shows at once (two of them); anything else waits a quarter of a second.
if len(updates) > 2 + 4 * elapsed + 1:
    problems.append("%d updates in %.1f s" % (len(updates), elapsed))
# What the terminal shows of each line is its text after the last carriage return.
shown = [line.split("\r")[-1] for line in text.replace("\r\n", "\n").split("\n")]
if not any(line.startswith("dk-render: 14 files") for line in shown):
    problems.append("the summary does not start a clean line")
for p in problems:
    print("FAIL: on a terminal: " + p)
print("on a terminal: %d progress updates in %.1f s" % (len(updates), elapsed))
sys.exit(1 if problems else 0)
PY
[ "$failures" -eq 0 ] || sed 's/^/    /' "$work/terminal" | tr '\r' '|' | head -n 20

# Standard error in a file: the messages alone.
"$render" "${args[@]}" >/dev/null 2>"$work/stderr" || fail "the render into a file failed"
if grep -q $'\r' "$work/stderr" || grep -qE "rendered [0-9.]+ s of|writing file" "$work/stderr"; then
    fail "progress went to a file"; sed 's/^/    /' "$work/stderr" | tr '\r' '|'
fi

[ "$failures" -eq 0 ] && echo "progress shows on a terminal only, and clears before the summary"
exit "$failures"
