#!/usr/bin/env bash
# Opens the built Standalone application under a virtual display and checks that its
# editor window appears, the application stays up, and it prints none of libjack's errors
# (ALSA's "jack" device, from libasound2-plugins, reaches for a JACK server while the
# device list is built; no server runs here).
# Usage: check_editor_under_xvfb.sh <Standalone executable>
set -euo pipefail
standalone="$1"

# The Standalone: its window (title "Dorvik Kalune") must show and the process stay up.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
xvfb-run -a -s "-noreset" bash -c '
    "$1" 2>"$2" & pid=$!
    found=0
    for _ in $(seq 1 40); do
        sleep 0.25
        kill -0 "$pid" 2>/dev/null || { echo "the Standalone exited early"; exit 1; }
        if xwininfo -root -tree 2>/dev/null | grep -q "Dorvik Kalune"; then found=1; break; fi
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ "$found" = 1 ] || { echo "no Dorvik Kalune window appeared"; exit 1; }
    echo "Standalone window shown"
' _ "$standalone" "$errors"
if grep -iE "jack|cannot connect to server" "$errors"; then
    echo "the Standalone printed libjack's errors (above)"
    exit 1
fi
