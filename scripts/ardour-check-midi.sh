#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The plug-in's MIDI voices and stepped parameters in a real DAW, headless: Ardour 7 (Debian's
# ardour, its ardour7-lua on the Dummy backend at 48 kHz), each figure beside its target:
#   3. a MIDI track plays notes into the plug-in on a vocal track, by the insert's MIDI
#      sidechain, by a MIDI port on the vocal track's input (its monitoring on Auto, or on In
#      and Disk: "input-cue") or through a bus holding the plug-in: how far Ardour reads the
#      notes ahead, and when the MIDI voices start in the export against the note-ons, in both
#      formats, RealTime off and on; x42's fat1 (a stock plug-in with a MIDI input and a latency)
#      shows Ardour's read-ahead on the same routes;
#   6. what Ardour's generic controls and automation lanes get from the VST3's stepped
#      parameters, beside a minimal JUCE VST3 (tools/ardour-check/stepped-vst3) and the LV2.
# On demand only (Ardour is a large package): apt-get install ardour x42-plugins
#
#   scripts/ardour-check-midi.sh [--build <dir>]
set -euo pipefail
source "$(dirname "$0")/ardour-common.sh"
ardour_prepare ardour-check-midi "$@"
cmake -S tools/ardour-check/stepped-vst3 -B "$build/stepped-vst3" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build/stepped-vst3" -j3 > /dev/null

ardour_home
cp -r "$build/stepped-vst3/DkSteppedProbe_artefacts/Release/VST3/DK Stepped Probe.vst3" "$home/.vst3/"
cp tools/ardour-check/SteadyVoice.lua "$home/.config/ardour7/scripts/dk_steady_voice.lua"
# Ardour takes a VST3's scan from its cache only when the cache is newer than the module, and
# the cache's time has whole seconds: a module copied within the second of its scan would be
# skipped. The copies are dated a minute back.
find "$home/.vst3" -exec touch -d '1 minute ago' {} +
cat > "$home/.config/ardour7/config" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config><Option name="discover-plugins-on-start" value="1"/></Config></Ardour>
XML

# ardour <script> <log name> [VAR=value ...]: one headless Ardour run. Ardour 7.3 may crash
# while quitting; what the run printed and exported counts.
ardour() {
    local script=$1 name=$2
    shift 2
    # Ardour 7.3 lists a VST3 only in the first run after its scanner indexed it.
    for bundle in "$home/.vst3/"*.vst3; do
        HOME=$home LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$bundle"
    done
    env HOME="$home" LV2_PATH="$work/lv2:/usr/lib/lv2" DK_OUT="$work/out" DK_NAME="$name" "$@" \
        ardour7-lua "$root/tools/ardour-check/$script" > "$work/out/$name.log" 2>&1 || true
}
failed() {
    echo "ardour-check-midi: the run $1 failed:" >&2
    grep -v '^$' "$work/out/$1.log" | tail -5 >&2
    exit 1
}

notes="1 2 3 4"
echo "Ardour $(ardour7-lua --version 2>/dev/null | head -1 | sed 's/^[^0-9]*//'), Dummy backend, 48 kHz, blocks of 1024"
echo
echo "3. A MIDI track's notes (on the beat at $notes s) into the plug-in on a vocal track singing a"
echo "   steady tone; harmony voice 1 off, so the export holds the MIDI voices. The onset: where a"
echo "   voice reaches -20 dB of its held level, against its note-on (target: 0 to +10 ms plus the"
echo "   attack, MidiAttack 10 ms). Read ahead: how far Ardour reads the MIDI track ahead."
printf "  %-10s %-6s %-9s %10s %9s  %s\n" route format RealTime latency "read ahead" "onsets after the note-ons"
for route in sidechain input input-cue bus; do
    for kind in vst3 lv2; do
        for realtime in 0 1; do
            name="midi-$route-$kind-$realtime"
            ardour MidiTiming.lua "$name" DK_PLUGIN="$kind" DK_ROUTE="$route" DK_REALTIME="$realtime" DK_NOTES="$notes"
            [ -f "$work/out/$name.wav" ] || failed "$name"
            latency=$(sed -n 's/.*plug-in latency \([0-9]*\).*/\1/p' "$work/out/$name.log")
            ahead=$(sed -n "s/.*after the MIDI track's output \([0-9]*\).*/\1/p" "$work/out/$name.log")
            # shellcheck disable=SC2086
            onsets=$(python3 tools/ardour-check/Onsets.py "$work/out/$name.wav" $notes)
            printf "  %-10s %-6s %-9s %10s %9s  %s\n" "$route" "$kind" "$([ "$realtime" = 1 ] && echo on || echo off)" "$latency" "$ahead" "$onsets"
        done
    done
done
for route in sidechain bus; do
    name="midi-$route-fat1"
    ardour MidiTiming.lua "$name" DK_PLUGIN=fat1 DK_ROUTE="$route" DK_NOTES="$notes"
    latency=$(sed -n 's/.*plug-in latency \([0-9]*\).*/\1/p' "$work/out/$name.log")
    ahead=$(sed -n "s/.*after the MIDI track's output \([0-9]*\).*/\1/p" "$work/out/$name.log")
    [ -n "$ahead" ] || failed "$name"
    printf "  %-10s %-6s %-9s %10s %9s  %s\n" "$route" fat1 - "$latency" "$ahead" "(x42's fat1: Ardour's read-ahead only)"
done
echo
echo "6. Stepped parameters as Ardour's generic controls and automation lanes get them (the"
echo "   automation control's descriptor; target: the values in the parameter's own units, or"
echo "   steps and names)"
params="Scale Key TuneCorrection Voice1Pitch Voice1Note Voice1State ArpPlayMode"
for kind in vst3 probe lv2; do
    case $kind in
        vst3) echo "  our VST3" ; list=$params ;;
        probe)
            echo "  a minimal JUCE VST3: AudioParameterInt -12 to 12 as JUCE has it and calling itself"
            echo "  discrete, AudioParameterChoice of 7, AudioParameterBool"
            list="Semitones SteppedSemitones Mode Switch" ;;
        lv2) echo "  our LV2" ; list=$params ;;
    esac
    ardour Descriptors.lua "descriptors-$kind" DK_PLUGIN="$kind" DK_PARAMS="$list"
    grep -q '^  ' "$work/out/descriptors-$kind.log" || failed "descriptors-$kind"
    grep '^  ' "$work/out/descriptors-$kind.log" | sed 's/^/  /'
done
