#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws every editor view in each of its states at the editor heights 295, 590 and 708
# into out/gallery/ (one PNG per state and height, sheets per group, and contact sheets of
# at most 10,000 pixels' height with their index, contact-sheets.html).
# An optional argument keeps only the states whose group or name contains it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-3}" --target dk_gallery
mkdir -p out/gallery
"$BUILD_DIR/tools/gallery/dk_gallery" out/gallery "${1:-}"

# The README's picture of the editor: the VOICES page at the design size.
if [ -f out/gallery/editor/voices_590.png ]; then
    mkdir -p docs
    cp out/gallery/editor/voices_590.png docs/editor.png
fi
