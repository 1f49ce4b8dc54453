#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Opens the built Standalone application under a virtual display and checks that its
# editor window appears, the application stays up and it prints none of libjack's errors
# (ALSA's "jack" device, from libasound2-plugins, reaches for a JACK server while the device
# list is built; no server runs here); then again in a home whose two settings paths (the
# application's and the plug-in's) are FIFOs, which once held the application before its
# window for as long as no writer came, and must be left as they are.
# Usage: check_editor_under_xvfb.sh <Standalone executable>
set -euo pipefail
standalone="$1"

# The Standalone: its window (title "Dorvik Kalune") must show and the process stay up.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
shows_window()
{
    xvfb-run -a -s "-noreset" bash -c '
        "$1" 2>>"$2" & pid=$!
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
}

shows_window
if grep -iE "jack|cannot connect to server" "$errors"; then
    echo "the Standalone printed libjack's errors (above)"
    exit 1
fi

fifo_home="$HOME/fifo-home"
rm -rf "$fifo_home"
app_settings="$fifo_home/.config/Dorvik Kalune.settings"
plugin_settings="$fifo_home/.config/Dorvik/Dorvik Kalune/Dorvik Kalune.settings"
mkdir -p "$(dirname "$plugin_settings")"
mkfifo "$app_settings" "$plugin_settings"
HOME="$fifo_home" shows_window
for fifo in "$app_settings" "$plugin_settings"; do
    [ -p "$fifo" ] || { echo "the Standalone saved over $fifo"; exit 1; }
done
echo "FIFOs at the settings paths left alone"
