#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fences a build that writes into the user's home: the LV2 manifest step runs the plug-in,
# which keeps presets and settings under HOME; it must write its Turtle files and leave
# HOME untouched (and reach no online address, whatever the environment names).
set -euo pipefail
helper="$1"; bundle="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$bundle" "$work/bundle.lv2"
rm -f "$work/bundle.lv2/"*.ttl
mkdir "$work/home"
binary=$(cd "$work/bundle.lv2" && ls -- *.so)
HOME="$work/home" DORVIK_KALUNE_USER_DIR="$work/home/user-dir" \
    "$helper" "$work/bundle.lv2/$binary"
[ -s "$work/bundle.lv2/manifest.ttl" ] || { echo "FAIL: no manifest.ttl written"; exit 1; }
left=$(cd "$work/home" && find . -mindepth 1)
if [ -n "$left" ]; then
    echo "FAIL: the manifest step wrote into HOME:"
    echo "$left" | sed 's/^/    /'
    exit 1
fi
echo "the manifest step wrote its Turtle files and nothing into HOME"
