#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The plug-in in a real DAW, headless: Ardour 7 (Debian's ardour, its ardour7-lua on the Dummy
# backend at 48 kHz) with x42's fat1 (Debian's x42-plugins) beside it, each figure printed
# with fat1's and the target:
#   1. a mono track with strict I/O: is the export of each format silent?
#   2. two exports of a session whose track plays a region, after the engine ran 0.3 s and
#      0.75 s with the transport stopped: their worst difference (target below -60 dB of the peak);
#   4. Ardour's own per-block timing of each plug-in alone on the mono track (PluginInsert
#      get_stats over a freewheel export), median of the runs taken in turns, at 64 and 1024,
#      beside a plug-in of the same layout that does no signal work (tools/null-layout);
#   5. inserting eight instances, and opening a session that holds eight.
# On demand only (Ardour is a large package): apt-get install ardour x42-plugins
#
#   scripts/ardour-check.sh [--build <dir>] [--runs <n>] [--seconds <export s>]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build
runs=3
seconds=10
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        *) echo "usage: $0 [--build <dir>] [--runs <n>] [--seconds <export s>]" >&2; exit 2 ;;
    esac
done
for tool in ardour7-lua python3 sox; do
    if ! command -v "$tool" > /dev/null; then
        echo "ardour-check: $tool is missing: apt-get install ardour x42-plugins python3 sox" >&2
        exit 1
    fi
done
if [ ! -d /usr/lib/lv2/fat1.lv2 ]; then
    echo "ardour-check: fat1 is missing: apt-get install x42-plugins" >&2
    exit 1
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j3 --target DorvikKalune_LV2 DorvikKalune_VST3 DkNullLayout_LV2 DkNullLayout_VST3 > /dev/null

# Ardour runs with HOME on a scratch folder: its configuration, its plug-in cache, the test
# voice script and the two bundles live there, and nothing of the user's is touched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/.vst3" "$home/.config/ardour7/scripts" "$work/lv2" "$work/out"
# The VST3 bundles keep their build times: Ardour takes a scanner's index as stale when it
# was written in the second the module was copied, and then does not list the plug-in.
cp -r --preserve=timestamps "$build/DorvikKalune_artefacts/Release/VST3/Dorvik Kalune.vst3" "$home/.vst3/"
cp -r "$build/DorvikKalune_artefacts/Release/LV2/Dorvik Kalune.lv2" "$work/lv2/"
# A plug-in with the same buses and parameter count that does no signal work
# (tools/null-layout): what the layout itself costs a block in Ardour.
cp -r --preserve=timestamps "$build/tools/null-layout/DkNullLayout_artefacts/Release/VST3/DK Null Layout.vst3" "$home/.vst3/"
cp -r "$build/tools/null-layout/DkNullLayout_artefacts/Release/LV2/DK Null Layout.lv2" "$work/lv2/"
cp tools/ardour-check/TestVoice.lua "$home/.config/ardour7/scripts/dk_test_voice.lua"
cat > "$home/.config/ardour7/config" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config><Option name="discover-plugins-on-start" value="1"/></Config></Ardour>
XML

# bounce <plug-in> <name> [VAR=value ...]: one headless Ardour run of tools/ardour-check/Bounce.lua.
# Ardour 7.3 may crash while quitting after the export; the export and the printed figures count.
bounce() {
    local kind=$1 name=$2
    shift 2
    # Ardour 7.3 lists the VST3 only in the first run after its scanner indexed it.
    for bundle in "Dorvik Kalune" "DK Null Layout"; do
        HOME=$home LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$home/.vst3/$bundle.vst3"
    done
    env HOME="$home" LV2_PATH="$work/lv2:/usr/lib/lv2" DK_PLUGIN="$kind" DK_OUT="$work/out" DK_NAME="$name" "$@" \
        ardour7-lua "$root/tools/ardour-check/Bounce.lua" > "$work/out/$name.log" 2>&1 || true
    if [ ! -f "$work/out/$name.wav" ]; then
        echo "ardour-check: the export $name failed:" >&2
        grep -v '^$' "$work/out/$name.log" | tail -5 >&2
        exit 1
    fi
}
field() { sed -n "s/^$2 \([0-9.]*\).*/\1/p; s/^$2: \([0-9.]*\) s/\1/p" "$work/out/$1.log" | head -1; }
level() { python3 - "$work/out/$1.wav" << 'PY'
import sys, wave, struct, math
w = wave.open(sys.argv[1]); n = w.getnframes(); raw = w.readframes(n)
x = struct.unpack("<%dh" % (len(raw) // 2), raw)
peak = max(abs(v) for v in x) / 32768.0
print("%.1f dB peak" % (20 * math.log10(peak)) if peak > 0 else "silent")
PY
}
difference() { python3 - "$work/out/$1.wav" "$work/out/$2.wav" << 'PY'
import sys, wave, struct, math
def read(p):
    w = wave.open(p); raw = w.readframes(w.getnframes())
    return struct.unpack("<%dh" % (len(raw) // 2), raw)
a, b = read(sys.argv[1]), read(sys.argv[2])
peak = max(abs(v) for v in a)
worst = max(abs(p - q) for p, q in zip(a, b))
if peak == 0: print("silent")
elif worst == 0: print("identical")
else: print("%.1f dB" % (20 * math.log10(worst / peak)))
PY
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

echo "Ardour $(ardour7-lua --version 2>/dev/null | head -1 | sed 's/^[^0-9]*//'), Dummy backend, 48 kHz; a mono track playing a sung test tone"
echo
echo "1. Mono track, strict I/O, export level (target: not silent, both formats)"
for kind in vst3 lv2 fat1; do
    bounce "$kind" "mono-$kind" DK_SECONDS=4
    printf "  %-6s %s\n" "$kind" "$(level "mono-$kind")"
done
echo
echo "2. Two exports of a session whose track plays a region (the voice sample), the engine run 0.3 s"
echo "   and 0.75 s before each: worst difference (target below -60 dB of the peak)"
voice="$work/voice48.wav"
sox resources/voice/voice-sample.wav -r 48000 -c 1 -b 16 "$voice"
frames=$(soxi -s "$voice")
region_session() {
    env HOME="$home" DK_SESSION="$work/out/$1" ardour7-lua "$root/tools/ardour-check/MakeSession.lua" > "$work/out/$1.log" 2>&1 || true
    if [ ! -d "$work/out/$1/interchange/$1/audiofiles" ]; then
        echo "ardour-check: no session $1:" >&2
        grep -v '^$' "$work/out/$1.log" | tail -5 >&2
        exit 1
    fi
    cp "$voice" "$work/out/$1/interchange/$1/audiofiles/voice.wav"
    python3 tools/ardour-check/AddRegion.py "$work/out/$1/s.ardour" voice.wav "$frames"
}
for kind in vst3 lv2 fat1; do
    for before in 0.3 0.75; do
        region_session "region-$kind-$before"
        bounce "$kind" "rerun-$kind-$before" DK_SESSION="$work/out/region-$kind-$before" DK_SECONDS=5.5 DK_RUN_BEFORE="$before"
    done
    printf "  %-6s %s\n" "$kind" "$(difference "rerun-$kind-0.3" "rerun-$kind-0.75")"
done
echo

echo "4. Ardour's per-block time, microseconds, median of $runs runs in turns, $seconds s exports"
echo "   (target: at most 1.2 x fat1 at 64 samples and at most fat1 at 1024, both formats;"
echo "   'null': a plug-in of the same buses and parameter count doing no signal work, tools/null-layout)"
x() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf "  %-6s %9s %9s %9s %9s %9s %11s %11s %11s %11s\n" block "our LV2" "our VST3" fat1 "null LV2" "null VST3" \
    "LV2 x fat1" "VST3 x fat1" "null2 x fat1" "null3 x fat1"
for block in 64 1024; do
    declare -A cost=()
    for kind in lv2 vst3 fat1 null null3; do cost[$kind]=""; done
    for run in $(seq "$runs"); do
        for kind in lv2 vst3 fat1 null null3; do
            bounce "$kind" "cost-$kind-$block-$run" DK_SECONDS="$seconds" DK_BLOCK="$block"
            cost[$kind]="${cost[$kind]} $(field "cost-$kind-$block-$run" "stats avg")"
        done
    done
    lv2=$(median ${cost[lv2]}); vst3=$(median ${cost[vst3]}); fat=$(median ${cost[fat1]})
    null=$(median ${cost[null]}); null3=$(median ${cost[null3]})
    printf "  %-6s %9s %9s %9s %9s %9s %11s %11s %11s %11s\n" "$block" "$lv2" "$vst3" "$fat" "$null" "$null3" \
        "$(x "$lv2" "$fat")" "$(x "$vst3" "$fat")" "$(x "$null" "$fat")" "$(x "$null3" "$fat")"
done
echo
echo "5. Eight instances on the track: inserting them, and opening the saved session, seconds, median of $runs in turns"
echo "   (null3, null: the VST3 and LV2 of tools/null-layout, the same buses and parameters without the plug-in's work)"
echo "   (target: (ours - fat1) / 8 at most 0.1 s to insert; opening at most 1.5 s more than fat1's)"
declare -A insert=() open=()
kinds="vst3 lv2 fat1 none null3 null"
for kind in $kinds; do insert[$kind]=""; open[$kind]=""; done
for run in $(seq "$runs"); do
    for kind in $kinds; do
        bounce "$kind" "eight-$kind-$run" DK_SECONDS=1 DK_INSTANCES=8
        insert[$kind]="${insert[$kind]} $(field "eight-$kind-$run" "insert 8" || true)"
        env HOME="$home" LV2_PATH="$work/lv2:/usr/lib/lv2" DK_SESSION="$work/out/session-eight-$kind-$run" \
            ardour7-lua "$root/tools/ardour-check/LoadSession.lua" > "$work/out/open-$kind-$run.log" 2>&1 || true
        open[$kind]="${open[$kind]} $(sed -n 's/^open: \([0-9.]*\) s/\1/p' "$work/out/open-$kind-$run.log")"
    done
done
fat_insert=$(median ${insert[fat1]})
fat_open=$(median ${open[fat1]})
for kind in $kinds; do
    ins=$( [ "$kind" = none ] && echo "-" || median ${insert[$kind]})
    per=$( [ "$kind" = none ] && echo "-" || awk -v a="$ins" -v b="$fat_insert" 'BEGIN { printf "%.3f", (a - b) / 8 }')
    opened=$(median ${open[$kind]})
    printf "  %-6s insert %6s s  (- fat1) / 8: %6s s   open %6s s  (- fat1): %6s s\n" "$kind" "$ins" "$per" "$opened" \
        "$(awk -v a="$opened" -v b="$fat_open" 'BEGIN { printf "%.2f", a - b }')"
done
