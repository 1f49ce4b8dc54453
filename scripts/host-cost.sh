#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a host pays for the built plug-in, beside x42's fat1 (Debian's x42-plugins), on the
# voice sample with the default patch, every figure beside fat1's from the same run:
#   - the private memory each further instance adds (instances 5 to 8 in a minimal lilv host),
#     at 48 and 96 kHz, with the host announcing 64 and 1024-sample blocks;
#   - the LV2 in that host at 64, 256 and 1024-sample blocks (48 kHz), and with cold caches
#     (other memory written before each block, as a DAW's own work between blocks does: 4 MB, and
#     as much as the last-level cache holds, so that every miss goes to memory): the
#     median of rounds in which ours and fat1 run in turns, pinned to one core;
#   - the LV2 and the VST3 in JUCE's host, beside fat1's LV2 in the same process, at 64 and 1024;
#   - the editor, when scripts/editor-cost.sh is there to measure it (it is called with
#     --build <dir> and prints its own rows).
# CPU figures are the best of several runs (this machine is shared); --instructions adds
# instruction counts and simulated cache misses per block under callgrind (caches sized as
# this machine's: 32 KB instruction and 48 KB data first level, 1 MB second level), which
# the machine's load does not move.
#
# --voices measures only what the voices cost: the full patch (four harmony voices at -5, +3,
# +7 and +12, eleven held MIDI notes from 48 to 72, both LFOs and glide, handed to a fresh
# instance as a host does, by patch:Set and note-ons) and each kind of voice alone, beside fat1
# in turns on one core (the median of the rounds); each --compare bundle (another build's LV2)
# runs in the same turns.
#
#   scripts/host-cost.sh [--build <dir>] [--seconds <audio s>] [--runs <n>] [--rounds <n>] [--core <cpu>] [--instructions]
#                        [--voices [--compare <LV2 bundle>]...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build
seconds=30
runs=3
rounds=5
core=""
instructions=0
voices=0
compare=()
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --core) core=$2; shift 2 ;;
        --instructions) instructions=1; shift ;;
        --voices) voices=1; shift ;;
        --compare) compare+=("$(realpath "$2")"); shift 2 ;;
        *) echo "usage: $0 [--build <dir>] [--seconds <audio s>] [--runs <n>] [--rounds <n>] [--core <cpu>] [--instructions] [--voices [--compare <LV2 bundle>]...]" >&2; exit 2 ;;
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
sox resources/voice/voice-sample.wav -r 96000 -c 1 -e floating-point -b 32 "$work/voice96.wav"

figure() { sed -n 's/.*: \([0-9.]*\) CPU s per audio s.*/\1/p'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# The cold-cache rounds run on one core, so neither plug-in moves between caches mid-run:
# the one given, else the last this process may use.
if [ -z "$core" ]; then
    core=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | tail -1 | sed 's/.*-//')
fi
# Instructions a run executes inside the function named (callgrind): name, function, command.
count() {
    local name=$1 toggle=$2
    shift 2
    valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" --toggle-collect="$toggle" "$@" > /dev/null 2>&1
    awk '/^totals:|^summary:/ { print $2; exit }' "$work/$name.out"
}
ours_bench() { "$lilv_bench" --bundle "$lv2" "$@"; }
fat1_bench() { "$lilv_bench" --bundle "$fat1" --uri "$fat1_uri" "$@"; }

if [ "$voices" = 1 ]; then
    # Each patch as its --set and --note arguments; the full one is what a producer playing a
    # MIDI choir over a sung harmony runs.
    notes=()
    for key in 48 50 52 55 57 60 62 64 67 69 72; do notes+=(--note "$key"); done
    full=(--set Voice1Pitch=-5 --set Voice2State=1 --set Voice2Pitch=3 --set Voice3State=1 --set Voice3Pitch=7
        --set Voice4State=1 --set Voice4Pitch=12 --set Lfo1State=1 --set Lfo1Amount1=50 --set Lfo1Destination1=3
        --set Lfo2State=1 --set Lfo2Amount1=30 --set Lfo2Destination1=5 --set MidiGlide=100 "${notes[@]}")
    names=("default patch (Voice 1 at 0)" "one harmony voice, +7" "one harmony voice, -5" "one harmony voice, +12"
        "one MIDI voice, note 72 (up)" "one MIDI voice, note 48 (down)" "full patch")
    patches=("" "--set Voice1Pitch=7" "--set Voice1Pitch=-5" "--set Voice1Pitch=12"
        "--set Voice1State=0 --note 72" "--set Voice1State=0 --note 48" "${full[*]}")
    echo "What the voices cost: CPU s per audio s at 64-sample blocks, voice sample at 48 kHz, $seconds s a run,"
    echo "the median of $rounds rounds (ours$([ ${#compare[@]} -gt 0 ] && echo ", each compared build") and fat1 in turns, core $core)"
    printf "  %-32s %9s %9s %8s" patch ours fat1 "× fat1"
    for k in "${!compare[@]}"; do printf "  %8s" "build $((k + 1))"; done
    echo
    for p in "${!patches[@]}"; do
        # shellcheck disable=SC2206
        args=(${patches[$p]})
        ratios=() ours_all=() fat1_all=()
        declare -A other_ratios=()
        for _ in $(seq "$rounds"); do
            ours=$(taskset -c "$core" "$lilv_bench" --bundle "$lv2" --input "$input" --block 64 --seconds "$seconds" --runs 1 "${args[@]}" | figure)
            theirs=$(taskset -c "$core" "$lilv_bench" --bundle "$fat1" --uri "$fat1_uri" --input "$input" --block 64 --seconds "$seconds" --runs 1 | figure)
            ratios+=("$(ratio "$ours" "$theirs")"); ours_all+=("$ours"); fat1_all+=("$theirs")
            for k in "${!compare[@]}"; do
                other=$(taskset -c "$core" "$lilv_bench" --bundle "${compare[$k]}" --input "$input" --block 64 --seconds "$seconds" --runs 1 "${args[@]}" | figure)
                other_ratios[$k]="${other_ratios[$k]:-} $(ratio "$other" "$theirs")"
            done
        done
        printf "  %-32s %9s %9s %8s" "${names[$p]}" "$(median "${ours_all[@]}")" "$(median "${fat1_all[@]}")" "$(median "${ratios[@]}")"
        for k in "${!compare[@]}"; do
            # shellcheck disable=SC2086
            printf "  %8s" "× $(median ${other_ratios[$k]})"
        done
        echo
        unset other_ratios
    done
    for k in "${!compare[@]}"; do echo "  build $((k + 1)): ${compare[$k]}"; done
    if [ "$instructions" = 1 ]; then
        a=$(count full-ours dk_run_block "$lilv_bench" --bundle "$lv2" --input "$input" --block 64 --seconds 10 --runs 1 "${full[@]}")
        b=$(count full-fat1 dk_run_block "$lilv_bench" --bundle "$fat1" --uri "$fat1_uri" --input "$input" --block 64 --seconds 10 --runs 1)
        echo "  full patch, instructions per audio s (callgrind, the blocks only, 10 s plus 1 s warm-up):" \
            "ours $(awk -v n="$a" 'BEGIN { printf "%.1f M", n / 11 / 1.0e6 }'), fat1 $(awk -v n="$b" 'BEGIN { printf "%.1f M", n / 11 / 1.0e6 }') (× $(ratio "$a" "$b"))"
    fi
    exit 0
fi

echo "Private memory per further instance, MiB (instances 5 to 8 in the minimal lilv host, each run 1 s):"
printf "  %-8s %-9s %8s %8s\n" rate announced ours fat1
for rate in 48 96; do
    for block in 64 1024; do
        mib() { sed -n 's/.*: \([0-9.]*\) MiB private memory per further instance.*/\1/p'; }
        ours=$(ours_bench --input "$work/voice$rate.wav" --block "$block" --instances 8 --seconds 1 | mib)
        theirs=$(fat1_bench --input "$work/voice$rate.wav" --block "$block" --instances 8 --seconds 1 | mib)
        printf "  %-8s %-9s %8s %8s\n" "$rate kHz" "$block" "$ours" "$theirs"
    done
done
echo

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
# caches: 4 MB written before each block (not counted) stands for that. A session with many
# tracks empties the shared last-level cache as well, so that every miss goes to memory: the
# last row writes as much as that cache holds (Ardour's figures lie between the two). Ours and
# fat1 run in turns on one core, round by round; the ratio is the median of the rounds' ratios.
llc_kb=$(sed -n 's/K$//p' /sys/devices/system/cpu/cpu0/cache/index3/size 2> /dev/null || true)
[ "${llc_kb:-0}" -ge 4096 ] 2> /dev/null || llc_kb=16384
for run in "64 4096" "1024 4096" "64 $llc_kb"; do
    read -r block evict <<< "$run"
    # Writing the last-level cache's size takes far longer than a block: a tenth of the audio.
    run_seconds=$seconds
    [ "$evict" -le 4096 ] || run_seconds=$(awk -v s="$seconds" 'BEGIN { print (s / 10 < 2) ? 2 : s / 10 }')
    ratios=() ours_all=() fat1_all=()
    for _ in $(seq "$rounds"); do
        ours=$(taskset -c "$core" "$lilv_bench" --bundle "$lv2" --input "$input" --block "$block" --seconds "$run_seconds" --runs 1 --evict "$evict" | figure)
        theirs=$(taskset -c "$core" "$lilv_bench" --bundle "$fat1" --uri "$fat1_uri" --input "$input" --block "$block" --seconds "$run_seconds" --runs 1 --evict "$evict" | figure)
        ratios+=("$(ratio "$ours" "$theirs")"); ours_all+=("$ours"); fat1_all+=("$theirs")
    done
    echo "  cold caches ($((evict / 1024)) MB written), block $block (median of $rounds rounds in turns, core $core): ours $(median "${ours_all[@]}")," \
        "fat1 $(median "${fat1_all[@]}") (× $(median "${ratios[@]}"); rounds ${ratios[*]})"
done
# The warm rows above take each plug-in's best of a few runs one after the other, and the
# machine's speed can move between them; the same figures again, round by round in turns on
# one core, the ratios being the medians of the rounds' ratios.
warm_run() { taskset -c "$core" "$lilv_bench" "$@" --input "$input" --seconds "$seconds" --runs 1 | figure; }
warm=() ours_per=() fat1_per=()
for _ in $(seq "$rounds"); do
    o64=$(warm_run --bundle "$lv2" --block 64)
    f64=$(warm_run --bundle "$fat1" --uri "$fat1_uri" --block 64)
    o1024=$(warm_run --bundle "$lv2" --block 1024)
    f1024=$(warm_run --bundle "$fat1" --uri "$fat1_uri" --block 1024)
    warm+=("$(ratio "$o64" "$f64")"); ours_per+=("$(ratio "$o64" "$o1024")"); fat1_per+=("$(ratio "$f64" "$f1024")")
done
echo "  warm caches in turns (median of $rounds rounds, core $core): block 64 × fat1 $(median "${warm[@]}") (rounds ${warm[*]});" \
    "64 against 1024: ours × $(median "${ours_per[@]}") (rounds ${ours_per[*]}), fat1 × $(median "${fat1_per[@]}")"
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
    per_second() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f M", n / s / 1.0e6 }'; }
    # Each host's one second of warm-up is inside its counted function too.
    for block in 64 1024; do
        a=$(count lilv-ours "dk_run_block" "$lilv_bench" --bundle "$lv2" --input "$input" --block "$block" --seconds 10 --runs 1)
        b=$(count lilv-fat1 "dk_run_block" "$lilv_bench" --bundle "$fat1" --uri "$fat1_uri" --input "$input" --block "$block" --seconds 10 --runs 1)
        c=$(count juce-ours "dk_process_blocks*" "$juce_bench" --input "$input" --block "$block" --seconds 10 --runs 1 --plugin "$lv2")
        d=$(count juce-vst3 "dk_process_blocks*" "$juce_bench" --input "$input" --block "$block" --seconds 10 --runs 1 --plugin "$vst3")
        e=$(count juce-fat1 "dk_process_blocks*" "$juce_bench" --input "$input" --block "$block" --seconds 10 --runs 1 --plugin "$fat1@$fat1_uri")
        echo "  block $block: lilv host ours $(per_second "$a" 11) fat1 $(per_second "$b" 11) (× $(ratio "$a" "$b"));" \
            "JUCE host our LV2 $(per_second "$c" 11) our VST3 $(per_second "$d" 11) fat1 $(per_second "$e" 11)" \
            "(× $(ratio "$c" "$e"), × $(ratio "$d" "$e"))"
    done

    # Simulated caches as this machine's (second level as the last): misses per block of the
    # plug-in's blocks alone, warm (nothing between blocks) and with 4 MB evicted before each.
    echo
    echo "Cache misses per 64-sample block (callgrind's cache simulation, 3 s of audio plus 1 s warm-up):"
    misses() {
        local name=$1
        shift
        valgrind --tool=callgrind --cache-sim=yes --I1=32768,8,64 --D1=49152,12,64 --LL=1048576,8,64 \
            --callgrind-out-file="$work/$name.out" --toggle-collect=dk_run_block "$@" > /dev/null 2>&1
        # events: Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw, in the order the file names them
        awk -v blocks="$(( (48000 / 64) + (3 * 48000 / 64) ))" '
            /^events:/ { for (i = 2; i <= NF; ++i) col[$i] = i - 1 }
            /^summary:|^totals:/ { if (done) next; done = 1
                printf "%d %d %d %d %d", $(col["Ir"] + 1) / blocks, $(col["I1mr"] + 1) / blocks, $(col["D1mr"] + 1) / blocks,
                    $(col["D1mw"] + 1) / blocks, ($(col["ILmr"] + 1) + $(col["DLmr"] + 1) + $(col["DLmw"] + 1)) / blocks }' "$work/$name.out"
    }
    printf "  %-16s %12s %10s %10s %10s %10s\n" "" instructions "I1 read" "D1 read" "D1 write" "L2 (all)"
    for evict in 0 4096; do
        for who in ours fat1; do
            if [ "$who" = ours ]; then set -- --bundle "$lv2"; else set -- --bundle "$fat1" --uri "$fat1_uri"; fi
            read -r ir i1 d1r d1w ll <<< "$(misses "cache-$who-$evict" "$lilv_bench" "$@" --input "$input" --block 64 --seconds 3 --runs 1 --evict "$evict")"
            printf "  %-16s %12s %10s %10s %10s %10s\n" "$who$([ "$evict" = 0 ] && echo ", warm" || echo ", 4 MB evicted")" "$ir" "$i1" "$d1r" "$d1w" "$ll"
        done
    done
fi
echo
if [ -x scripts/editor-cost.sh ]; then
    echo "Editor:"
    scripts/editor-cost.sh --build "$build"
else
    echo "Editor: not measured (scripts/editor-cost.sh is not there)"
fi
