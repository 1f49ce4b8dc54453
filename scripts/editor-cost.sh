#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the editor costs under Xvfb, as % of one core, printed beside the same process
# without an editor: the built Standalone's whole process with its editor open and idle;
# dk-editor-cost's message thread with the editor idle, animated (LFOs, sequencer and
# meters moving) and with its window unmapped, on the pages given (default: VOICES and
# SEQUENCER); and the built VST3's editor in JUCE's host, idle, animated and unmapped.
# On demand only: these machines are shared, so read figures side by side, not alone.
#   scripts/editor-cost.sh [--build <dir>] [PAGE...]
# SECONDS_PER_RUN sets each measurement's length (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DK_UNDER_XVFB:-}" ]; then
    DK_UNDER_XVFB=1 exec xvfb-run -a -s "-noreset" "$0" "$@"
fi

BUILD_DIR="${BUILD_DIR:-build}"
export CCACHE_BASEDIR="$PWD"
RUN="${SECONDS_PER_RUN:-10}"
PAGES=()
while [ $# -gt 0 ]; do
    case "$1" in
        --build)
            BUILD_DIR="$2"
            shift 2
            ;;
        *)
            PAGES+=("$1")
            shift
            ;;
    esac
done
[ ${#PAGES[@]} -eq 0 ] && PAGES=(VOICES SEQUENCER)

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-3}" --target dk-editor-cost DorvikKalune_Standalone DorvikKalune_VST3 > /dev/null

ARTEFACTS="$BUILD_DIR/DorvikKalune_artefacts/Release"
STANDALONE="$ARTEFACTS/Standalone/Dorvik Kalune"
VST3="$ARTEFACTS/VST3/Dorvik Kalune.vst3"
COST="$BUILD_DIR/tools/editor-cost/dk-editor-cost"
export HOME
HOME="$(mktemp -d)"
trap 'rm -rf "$HOME"' EXIT

# The Standalone opens on its default page; it finds no audio device here, so nothing moves.
standalone_cost() {
    "$STANDALONE" > /dev/null 2>&1 &
    local pid=$!
    sleep 5
    local before after
    before=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    sleep "$RUN"
    after=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    kill "$pid"
    wait "$pid" 2> /dev/null || true
    awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$RUN" \
        'BEGIN { printf "%.2f %% of a core (whole process)\n", 100 * t / hz / s }'
}

row() {
    local label=$1
    shift
    printf '%-34s %s\n' "$label:" "$("$COST" --seconds "$RUN" "$@" | tail -1)"
}

printf '%-34s %s\n' "Standalone, idle:" "$(standalone_cost)"
row "No editor, idle" --no-editor
row "No editor, animated" --no-editor --animated
for page in "${PAGES[@]}"; do
    row "Editor, $page, idle" --page "$page"
    row "Editor, $page, animated" --page "$page" --animated
    row "Editor, $page, animated, unmapped" --page "$page" --animated --hidden
done
row "VST3 in JUCE's host, no editor" --plugin "$VST3" --no-editor --animated
row "VST3 in JUCE's host, idle" --plugin "$VST3"
row "VST3 in JUCE's host, animated" --plugin "$VST3" --animated
row "VST3 in JUCE's host, unmapped" --plugin "$VST3" --animated --hidden
