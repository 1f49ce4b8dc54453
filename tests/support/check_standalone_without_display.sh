#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fences a Standalone that crashes (exit 139, not a word) when started without a display, as
# from a remote shell: it must say that it needs one and exit with an error code.
# Usage: check_standalone_without_display.sh <Standalone executable>
set -uo pipefail
standalone="$1"
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$standalone" 2>"$errors" >/dev/null
got=$?
if [ "$got" -ne 1 ] || ! grep -qF "the Standalone needs a graphical display" "$errors"; then
    echo "FAIL: without a display the Standalone exited with $got (expected 1 and a message); it printed:"
    sed 's/^/    /' "$errors"
    exit 1
fi
echo "without a display: exit 1, \"$(head -c 120 "$errors")...\""
