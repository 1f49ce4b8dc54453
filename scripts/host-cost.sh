#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a host pays for the built plug-in, beside x42's fat1 (Debian's x42-plugins), on the
# voice sample at 48 kHz with the default patch:
#   - the LV2 in a minimal lilv host at 64, 256 and 1024-sample blocks, and with cold caches
#     (other memory written before each block, as a DAW's own work between blocks does);
#   - the LV2 and the VST3 in JUCE's host, beside fat1's LV2 in the same process, at 64 and 1024;
#   - the editor, when scripts/editor-cost.sh is there to measure it (it is called with
#     --build <dir> and prints its own rows).
# CPU figures are the best of several runs (this machine is shared); --instructions adds
# instruction counts under callgrind, which the machine's load does not move.
#
#   scripts/host-cost.sh [--build <dir>] [--seconds <audio s>] [--runs <n>] [--instructions]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build
seconds=30
runs=3
instructions=0
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --instructions) instructions=1; shift ;;
        *) echo "usage: $0 [--build <dir>] [--seconds <audio s>] [--runs <n>] [--instructions]" >&2; exit 2 ;;
    esac
done

fat1=/usr/lib/lv2/fat1.lv2
fat1_uri=http://gareus.org/oss/lv2/fat1
if [ ! -d "$fat1" ]; then
    echo "host-cost: $fat1 is missing: apt-get install x42-plugins" >&2
    exit 1
fi
if ! pkg-config --exists lilv-0; then
    echo "host-cost: the minimal host needs lilv's headers: apt-get install liblilv-dev" >&2
    exit 1
fi
if [ "$instructions" = 1 ] && ! command -v valgrind > /dev/null; then
    echo "host-cost: --instructions needs valgrind: apt-get install valgrind" >&2
    exit 1
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j3 --target DorvikKalune_LV2 DorvikKalune_VST3 dk-lilv-bench dk-juce-host-bench > /dev/null
lv2="$root/$build/DorvikKalune_artefacts/Release/LV2/Dorvik Kalune.lv2"
vst3="$root/$build/DorvikKalune_artefacts/Release/VST3/Dorvik Kalune.vst3"
lilv_bench="$build/benchmarks/dk-lilv-bench"
juce_bench="$build/benchmarks/dk-juce-host-bench"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input="$work/voice48.wav"
sox resources/voice/voice-sample.wav -r 48000 -c 1 -e floating-point -b 32 "$input"

figure() { sed -n 's/.*: \([0-9.]*\) CPU s per audio s.*/\1/p'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

echo "CPU s per audio s, default patch, voice sample at 48 kHz, best of $runs runs of $seconds s"
echo
echo "Minimal lilv host (LV2):"
printf "  %-6s %10s %10s %8s\n" block ours fat1 "× fat1"
declare -A ours_lilv fat1_lilv
for block in 64 256 1024; do
    ours_lilv[$block]=$("$lilv_bench" --bundle "$lv2" --input "$input" --block "$block" --seconds "$seconds" --runs "$runs" | figure)
    fat1_lilv[$block]=$("$lilv_bench" --bundle "$fat1" --uri "$fat1_uri" --input "$input" --block "$block" --seconds "$seconds" --runs "$runs" | figure)
    printf "  %-6s %10s %10s %8s\n" "$block" "${ours_lilv[$block]}" "${fat1_lilv[$block]}" "$(ratio "${ours_lilv[$block]}" "${fat1_lilv[$block]}")"
done
echo "  64 against 1024: ours × $(ratio "${ours_lilv[64]}" "${ours_lilv[1024]}"), fat1 × $(ratio "${fat1_lilv[64]}" "${fat1_lilv[1024]}")"
# A DAW runs other work between two blocks of a plug-in, which leaves its state out of the
# caches: 4 MB written before each block (not counted) stands for that.
for block in 64 1024; do
    ours=$("$lilv_bench" --bundle "$lv2" --input "$input" --block "$block" --seconds "$seconds" --runs "$runs" --evict 4096 | figure)
    theirs=$("$lilv_bench" --bundle "$fat1" --uri "$fat1_uri" --input "$input" --block "$block" --seconds "$seconds" --runs "$runs" --evict 4096 | figure)
    echo "  cold caches, block $block: ours $ours, fat1 $theirs (× $(ratio "$ours" "$theirs"))"
done

echo
echo "JUCE's host (the renderer's loader), the three in turns in one process:"
printf "  %-6s %10s %10s %10s %10s %10s\n" block "our LV2" "our VST3" "fat1 LV2" "LV2 × fat1" "VST3 × fat1"
for block in 64 1024; do
    # JUCE's LV2 host warns that fat1's bundle is also installed; only a failure's message counts.
    if ! out=$("$juce_bench" --input "$input" --block "$block" --seconds "$seconds" --runs "$runs" \
        --plugin "$lv2" --plugin "$vst3" --plugin "$fat1@$fat1_uri" 2> "$work/juce.err"); then
        cat "$work/juce.err" >&2
        exit 1
    fi
    ours=$(sed -n 1p <<< "$out" | figure)
    ours3=$(sed -n 2p <<< "$out" | figure)
    theirs=$(sed -n 3p <<< "$out" | figure)
    printf "  %-6s %10s %10s %10s %10s %10s\n" "$block" "$ours" "$ours3" "$theirs" "$(ratio "$ours" "$theirs")" "$(ratio "$ours3" "$theirs")"
done

if [ "$instructions" = 1 ]; then
    # Shorter runs: callgrind is some fifty times slower than the plug-in.
    echo
    echo "Instructions per audio s (callgrind, 10 s of audio, the blocks only):"
    count() {
        local name=$1 toggle=$2
        shift 2
        valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" --toggle-collect="$toggle" "$@" > /dev/null 2>&1
        awk '/^totals:|^summary:/ { print $2; exit }' "$work/$name.out"
    }
    per_second() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f M", n / s / 1.0e6 }'; }
    # Each host's one second of warm-up is inside its counted function too.
    for block in 64 1024; do
        a=$(count lilv-ours "dk_run_blocks" "$lilv_bench" --bundle "$lv2" --input "$input" --block "$block" --seconds 10 --runs 1)
        b=$(count lilv-fat1 "dk_run_blocks" "$lilv_bench" --bundle "$fat1" --uri "$fat1_uri" --input "$input" --block "$block" --seconds 10 --runs 1)
        c=$(count juce-ours "dk_process_blocks*" "$juce_bench" --input "$input" --block "$block" --seconds 10 --runs 1 --plugin "$lv2")
        d=$(count juce-vst3 "dk_process_blocks*" "$juce_bench" --input "$input" --block "$block" --seconds 10 --runs 1 --plugin "$vst3")
        e=$(count juce-fat1 "dk_process_blocks*" "$juce_bench" --input "$input" --block "$block" --seconds 10 --runs 1 --plugin "$fat1@$fat1_uri")
        echo "  block $block: lilv host ours $(per_second "$a" 11) fat1 $(per_second "$b" 11) (× $(ratio "$a" "$b"));" \
            "JUCE host our LV2 $(per_second "$c" 11) our VST3 $(per_second "$d" 11) fat1 $(per_second "$e" 11)" \
            "(× $(ratio "$c" "$e"), × $(ratio "$d" "$e"))"
    done
fi

echo
if [ -x scripts/editor-cost.sh ]; then
    echo "Editor:"
    scripts/editor-cost.sh --build "$build"
else
    echo "Editor: not measured (scripts/editor-cost.sh is not there)"
fi
