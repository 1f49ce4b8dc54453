#!/usr/bin/env bash
# What the editor costs under Xvfb, as % of one core: the built Standalone's whole process
# with its editor open and idle, then dk-editor-cost's message thread with the editor idle,
# animated (LFOs, sequencer and meters moving) and with its window unmapped, on the pages
# given (default: VOICES and SEQUENCER), and the built VST3's editor idle and animated in
# JUCE's host. On demand only: these machines are shared, so read figures side by side.
# SECONDS_PER_RUN sets each measurement's length (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
export CCACHE_BASEDIR="$PWD"
RUN="${SECONDS_PER_RUN:-10}"
PAGES=("$@")
[ ${#PAGES[@]} -eq 0 ] && PAGES=(VOICES SEQUENCER)

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-3}" --target dk-editor-cost DorvikKalune_Standalone DorvikKalune_VST3 > /dev/null

ARTEFACTS="$BUILD_DIR/DorvikKalune_artefacts/Release"
STANDALONE="$ARTEFACTS/Standalone/Dorvik Kalune"
VST3="$ARTEFACTS/VST3/Dorvik Kalune.vst3"
COST="$BUILD_DIR/tools/editor-cost/dk-editor-cost"
HOME_DIR="$(mktemp -d)"
trap 'rm -rf "$HOME_DIR"' EXIT

# The Standalone opens on its default page; it finds no audio device here, so nothing moves.
standalone_cost() {
    HOME="$HOME_DIR" "$STANDALONE" > /dev/null 2>&1 &
    local pid=$!
    sleep 5
    local hz ticks_before ticks_after
    hz=$(getconf CLK_TCK)
    ticks_before=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    sleep "$RUN"
    ticks_after=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    kill "$pid"
    wait "$pid" 2> /dev/null || true
    awk -v t=$((ticks_after - ticks_before)) -v hz="$hz" -v s="$RUN" 'BEGIN { printf "%.2f %% of a core (whole process)\n", 100 * t / hz / s }'
}
export -f standalone_cost
export HOME_DIR RUN STANDALONE

echo "Standalone, idle:            $(xvfb-run -a -s "-noreset" bash -c standalone_cost)"
for page in "${PAGES[@]}"; do
    for mode in idle animated hidden; do
        flags=()
        [ "$mode" != idle ] && flags+=(--animated)
        [ "$mode" = hidden ] && flags+=(--hidden)
        printf '%-29s %s\n' "Editor, $page, $mode:" \
            "$(HOME="$HOME_DIR" xvfb-run -a -s "-noreset" "$COST" --page "$page" --seconds "$RUN" "${flags[@]}")"
    done
done
for mode in idle animated; do
    flags=()
    [ "$mode" = animated ] && flags+=(--animated)
    printf '%-29s %s\n' "VST3 in JUCE's host, $mode:" \
        "$(HOME="$HOME_DIR" xvfb-run -a -s "-noreset" "$COST" --plugin "$VST3" --seconds "$RUN" "${flags[@]}")"
done
