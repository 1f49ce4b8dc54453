#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The plug-in in a real DAW, headless: Ardour 7 (Debian's ardour, its ardour7-lua on the Dummy
# backend at 48 kHz) with x42's fat1 (Debian's x42-plugins) beside it, each figure printed
# with fat1's and the target:
#   1. a mono track with strict I/O: is the export of each format silent?
#   2. two exports of a session whose track plays a region, after the engine ran 0.3 s and
#      0.75 s with the transport stopped: their worst difference (target below -60 dB of the peak);
#      the first session reopened and exported again; where an automated step lands in two
#      exports; what transport Ardour tells a minimal LV2 on that track (a probe built here);
#      and how far one session's exports through the VST3 and the LV2 are apart, second by second;
#   4. Ardour's own per-block timing of each plug-in alone on the mono track (PluginInsert
#      get_stats over a freewheel export), median of the runs taken in turns, at 64 and 1024,
#      beside a plug-in of the same layout that does no signal work (tools/null-layout);
#   5. inserting eight instances, and opening a session that holds eight;
#   7. the controls Ardour shows at other than their default after insertion.
# On demand only (Ardour is a large package): apt-get install ardour x42-plugins sox lv2-dev
#
#   scripts/ardour-check.sh [--build <dir>] [--runs <n>] [--seconds <export s>] [--items "1 2 4 5"] [--formats "vst3 lv2"]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build
runs=3
seconds=10
items="1 2 4 5 7"
formats="vst3 lv2"
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --items) items=$2; shift 2 ;;
        --formats) formats=$2; shift 2 ;;
        *) echo "usage: $0 [--build <dir>] [--runs <n>] [--seconds <export s>] [--items \"1 2 4 5\"] [--formats \"vst3 lv2\"]" >&2; exit 2 ;;
    esac
done
for tool in ardour7-lua python3 sox cc; do
    if ! command -v "$tool" > /dev/null; then
        echo "ardour-check: $tool is missing: apt-get install ardour x42-plugins python3 sox gcc lv2-dev" >&2
        exit 1
    fi
done
if [ ! -f /usr/include/lv2/core/lv2.h ]; then
    echo "ardour-check: the LV2 headers are missing (for the position probe): apt-get install lv2-dev" >&2
    exit 1
fi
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
# DK_KEEP=1 keeps the logs, sessions and exports for a look afterwards.
if [ -n "${DK_KEEP:-}" ]; then trap - EXIT; echo "ardour-check: working in $work"; fi
# Only the items asked for run (--items): each is a minute or more of Ardour runs.
wanted() { case " $items " in *" $1 "*) return 0 ;; esac; return 1; }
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
# Ardour 7.3 often aborts on a corrupted heap as it tears its export down (in ExportGraphBuilder::
# reset, PortExportChannel's or ExportProfileManager's destructor; fat1 alone too), mostly while
# quitting: an export written whole and the printed figures count; one cut short runs again.
bounce() {
    local kind=$1 name=$2 attempt
    shift 2
    for attempt in 1 2 3; do
        # Ardour 7.3 lists the VST3 only in the first run after its scanner indexed it.
        for bundle in "Dorvik Kalune" "DK Null Layout"; do
            if [ -d "$home/.vst3/$bundle.vst3" ]; then
                HOME=$home LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$home/.vst3/$bundle.vst3"
            fi
        done
        # A run that crashed leaves its new session behind, which Ardour will not create again.
        rm -rf "$work/out/session-$name"
        (env HOME="$home" LV2_PATH="$work/lv2:/usr/lib/lv2" DK_PLUGIN="$kind" DK_OUT="$work/out" DK_NAME="$name" "$@" \
            ardour7-lua "$root/tools/ardour-check/Bounce.lua" || true) > "$work/out/$name.log" 2>&1
        if python3 -c 'import sys, wave; wave.open(sys.argv[1])' "$work/out/$name.wav" 2> /dev/null; then
            break
        fi
    done
    if ! python3 -c 'import sys, wave; wave.open(sys.argv[1])' "$work/out/$name.wav" 2> /dev/null; then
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
if wanted 1; then
echo "1. Mono track, strict I/O, export level (target: not silent, both formats)"
for kind in vst3 lv2 fat1; do
    bounce "$kind" "mono-$kind" DK_SECONDS=4
    printf "  %-6s %s\n" "$kind" "$(level "mono-$kind")"
done
fi
echo
if wanted 2; then
echo "2. Two exports of a session whose track plays a region (the voice sample), the engine run 0.3 s"
echo "   and 0.75 s before each, ours with a second voice at -5 and full correction (MIDI voices need MIDI,"
echo "   which an audio track has not: the test command covers them): worst difference (target below -60 dB of the peak)"
harmony="Voice2State:1,Voice2Pitch:0.2916667,TuneCorrection:1"
voice="$work/voice48.wav"
sox resources/voice/voice-sample.wav -r 48000 -c 1 -b 16 "$voice"
# region_session <name> [<wav>]: a new session whose track plays the file (the voice sample) from 0.
region_session() {
    local audio=${2:-$voice}
    env HOME="$home" DK_SESSION="$work/out/$1" ardour7-lua "$root/tools/ardour-check/MakeSession.lua" > "$work/out/$1.log" 2>&1 || true
    if [ ! -f "$work/out/$1/s.ardour" ] || [ ! -d "$work/out/$1/interchange/$1/audiofiles" ]; then
        echo "ardour-check: no session $1:" >&2
        grep -v '^$' "$work/out/$1.log" | tail -5 >&2
        exit 1
    fi
    cp "$audio" "$work/out/$1/interchange/$1/audiofiles/voice.wav"
    python3 tools/ardour-check/AddRegion.py "$work/out/$1/s.ardour" voice.wav "$(soxi -s "$audio")"
}
for kind in $formats fat1; do
    for before in 0.3 0.75; do
        region_session "region-$kind-$before"
        bounce "$kind" "rerun-$kind-$before" DK_SESSION="$work/out/region-$kind-$before" DK_SECONDS=5.5 DK_RUN_BEFORE="$before" \
            DK_SET="$( [ "$kind" = fat1 ] || echo "$harmony" )"
    done
    printf "  %-6s %s\n" "$kind" "$(difference "rerun-$kind-0.3" "rerun-$kind-0.75")"
done
echo
echo "   The first of those sessions, saved with its plug-in and reopened: its export's level, and its"
echo "   worst difference from the first export (target: not silent, below -60 dB of the peak)"
for kind in $formats fat1; do
    bounce none "reopened-$kind" DK_SESSION="$work/out/region-$kind-0.3" DK_SECONDS=5.5 DK_RUN_BEFORE=0.5
    printf "  %-6s %-14s %s\n" "$kind" "$(level "reopened-$kind")" "$(difference "rerun-$kind-0.3" "reopened-$kind")"
done
echo
echo "   What Ardour tells an LV2 of its transport on this track: blocks of an export with a time:Position,"
echo "   and with the transport rolling, for a minimal LV2 whose event input takes position only, and one"
echo "   whose input takes MIDI too, as JUCE's LV2 declares it (then only the offline render's start is seen)"
probe="$work/lv2/position-probe.lv2"
mkdir -p "$probe"
cp tools/ardour-check/position-probe.lv2/manifest.ttl "$probe/"
cc -std=c99 -O2 -shared -fPIC -o "$probe/probe.so" tools/ardour-check/position-probe.lv2/probe.c
for uri in position midi-position; do
    region_session "probe-$uri"
    bounce "urn:dorvik:probe:$uri" "probe-$uri" DK_SESSION="$work/out/probe-$uri" DK_SECONDS=3 DK_PROBE_LOG="$work/out/probe"
    printf "  %-14s %s\n" "$uri" "$(tail -1 "$work/out/probe.$uri" 2> /dev/null || echo "no report")"
done
echo
echo "   Where an automated step lands (Voice1Pitch 0 to +7; fat1: Offset 0 to +2 semitones) on a steady"
echo "   220 Hz tone, 2 s into the export, after the same two runs: ms after the automation point"
echo "   (target: the same place in both exports)"
tone="$work/tone220.wav"
sox -n -r 48000 -c 1 -b 16 "$tone" synth 4.5 sawtooth 220 vol 0.3
for kind in $formats fat1; do
    if [ "$kind" = fat1 ]; then step="Offset:2.0:1"; after=246.94; else step="Voice1Pitch:2.0:0.7916667"; after=329.63; fi
    landed=()
    for before in 0.3 0.75; do
        region_session "step-$kind-$before" "$tone"
        bounce "$kind" "step-$kind-$before" DK_SESSION="$work/out/step-$kind-$before" DK_SECONDS=4.5 DK_RUN_BEFORE="$before" DK_AUTOMATE="$step"
        landed+=("$(python3 tools/ardour-check/StepLanding.py "$work/out/step-$kind-$before.wav" 2.0 220 "$after")")
    done
    printf "  %-6s %10s %10s\n" "$kind" "${landed[0]}" "${landed[1]}"
done
echo
if [ "$formats" = "vst3 lv2" ] || [ "$formats" = "lv2 vst3" ]; then
    echo "   One session exported through the VST3 and through the LV2: the difference's level relative to"
    echo "   the signal, second by second (\"=\": the same samples), and how far apart the two exports' levels"
    echo "   are (target: identical, or below -60 dB); fat1 has one format: its two exports beside"
    for kind in vst3 lv2; do
        region_session "formats-$kind"
        bounce "$kind" "formats-$kind" DK_SESSION="$work/out/formats-$kind" DK_SECONDS=5.5 DK_RUN_BEFORE=0.3
    done
    compare() { python3 tools/ardour-check/Levels.py "$work/out/$1.wav" "$work/out/$2.wav"; }
    printf "  %-22s %s\n" "default patch" "$(compare formats-vst3 formats-lv2)"
    printf "  %-22s %s\n" "harmony (as above)" "$(compare rerun-vst3-0.3 rerun-lv2-0.3)"
    printf "  %-22s %s\n" "harmony, reopened" "$(compare reopened-vst3 reopened-lv2)"
    printf "  %-22s %s\n" "automated step" "$(compare step-vst3-0.3 step-lv2-0.3)"
    printf "  %-22s %s\n" "fat1, its two exports" "$(compare rerun-fat1-0.3 rerun-fat1-0.75)"
    echo
fi
fi

if wanted 7; then
echo "7. Controls Ardour shows at other than their default right after insertion (as a producer sees"
echo "   them; fat1 for comparison; the README tells what moving such a control does)"
for kind in $formats fat1; do
    # As in bounce: Ardour 7.3 lists the VST3 only in the first run after its scanner indexed it.
    HOME=$home LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$home/.vst3/Dorvik Kalune.vst3"
    (env HOME="$home" LV2_PATH="$work/lv2:/usr/lib/lv2" DK_PLUGIN="$kind" DK_OUT="$work/out" \
        ardour7-lua "$root/tools/ardour-check/Controls.lua" || true) > "$work/out/controls-$kind.log" 2>&1
    printf "  %-6s %s\n" "$kind" "$(sed -n 's/^controls //p' "$work/out/controls-$kind.log" | head -1)"
done
echo
fi

if wanted 4; then
echo "4. Ardour's per-block time, microseconds, median of $runs runs in turns, $seconds s exports"
echo "   (target: at most 1.3 x fat1 at 64 samples and at most fat1 at 1024, both formats;"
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
fi
echo
if wanted 5; then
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
fi
