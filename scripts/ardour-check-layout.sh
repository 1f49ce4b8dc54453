#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What reaches the master from the plug-in on an Ardour track, headless: Ardour 7 (Debian's
# ardour, its ardour7-lua on the Dummy backend at 48 kHz), on a mono and a stereo track that
# play a region (the voice sample) in a session saved and reopened, as a producer's project is;
# levels from 32-bit float exports of the master, so that nothing above full scale is clipped:
#   1. the master's left and right channel with the plug-in inserted, strict I/O on, off (Ardour
#      then grows the track to the plug-in's 28 outputs) and off with the track's panner
#      bypassed, both formats, beside x42's fat1 and the track without a plug-in; and a mono
#      track's output 1 connected to both master inputs, strict I/O off and the panner bypassed;
#   2. the same with strict I/O off at the panner's width 100 %, where Ardour leaves 0;
#   3. which of the 28 outputs reach the master's left and right, and at what gain, with strict
#      I/O off: a processor of the plug-in's shape whose every output is a tone of its own
#      (tools/ardour-check/WideTones.lua), at the width Ardour leaves and at 100 %.
# On demand only (Ardour is a large package): apt-get install ardour x42-plugins sox
#
#   scripts/ardour-check-layout.sh [--build <dir>]
set -euo pipefail
source "$(dirname "$0")/ardour-common.sh"
ardour_prepare ardour-check-layout "$@"
if ! command -v sox > /dev/null; then
    echo "ardour-check-layout: sox is missing: apt-get install sox" >&2
    exit 1
fi

ardour_home
cp tools/ardour-check/WideTones.lua "$home/.config/ardour7/scripts/dk_wide_tones.lua"
# Ardour takes a VST3's scan from its cache only when the cache is newer than the module, and
# the cache's time has whole seconds: the copy is dated a minute back.
find "$home/.vst3" -exec touch -d '1 minute ago' {} +
cat > "$home/.config/ardour7/config" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config><Option name="discover-plugins-on-start" value="1"/></Config></Ardour>
XML
# An export preset of Ardour's own 32-bit float WAV format ("BWAV 32float Export").
float_preset=6a0f3c52-9d1e-4c8b-a7f4-2b5e8d9c1f30
mkdir -p "$home/.config/ardour7/export"
cat > "$home/.config/ardour7/export/dk-float.preset" << XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$float_preset" name="DK float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
XML

# A session for each track width whose track plays the voice sample from 0 (both channels of
# the stereo one the same), saved; each run reopens a copy of it.
voice="$work/voice48.wav"
sox resources/voice/voice-sample.wav -r 48000 -c 1 -b 16 "$voice"
for channels in 1 2; do
    session="$work/out/track-$channels"
    env HOME="$home" DK_SESSION="$session" DK_TRACK_CHANNELS=$channels ardour7-lua "$root/tools/ardour-check/MakeSession.lua" \
        > "$work/out/track-$channels.log" 2>&1 || true
    if [ ! -f "$session/s.ardour" ]; then
        echo "ardour-check-layout: no session track-$channels:" >&2
        grep -v '^$' "$work/out/track-$channels.log" | tail -5 >&2
        exit 1
    fi
    cp "$voice" "$session/interchange/track-$channels/audiofiles/voice.wav"
    right=()
    if [ "$channels" = 2 ]; then
        cp "$voice" "$session/interchange/track-$channels/audiofiles/voice-right.wav"
        right=(voice-right.wav)
    fi
    python3 tools/ardour-check/AddRegion.py "$session/s.ardour" voice.wav "$(soxi -s "$voice")" "${right[@]}"
done

exported() { [ -s "$work/out/$1.wav" ] && python3 tools/ardour-check/Levels.py "$work/out/$1.wav" > /dev/null 2>&1; }
# run <plug-in> <track channels> <name> [VAR=value ...]: one headless Ardour run of
# tools/ardour-check/Layout.lua on a copy of that track's session. Ardour 7.3 may crash while
# quitting after the export, now and then before it (then the run is repeated once); the
# export and the printed lines count.
run() {
    local kind=$1 channels=$2 name=$3
    shift 3
    for _ in 1 2; do
        # Ardour 7.3 lists the VST3 only in the first run after its scanner indexed it.
        HOME=$home LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$home/.vst3/Dorvik Kalune.vst3"
        # Ardour names a session after its folder, and finds its audio by that name.
        rm -rf "$work/runs/$name" "$work/out/$name.wav"
        mkdir -p "$work/runs/$name"
        cp -r "$work/out/track-$channels" "$work/runs/$name/"
        { env HOME="$home" LV2_PATH="$work/lv2:/usr/lib/lv2" DK_PLUGIN="$kind" DK_OUT="$work/out" DK_NAME="$name" \
            DK_SESSION="$work/runs/$name/track-$channels" DK_SECONDS=4 DK_EXPORT_PRESET="$float_preset" "$@" \
            ardour7-lua "$root/tools/ardour-check/Layout.lua" > "$work/out/$name.log" 2>&1; } 2> /dev/null || true
        if exported "$name" && grep -q "^panner width" "$work/out/$name.log"; then return; fi
    done
    if ! exported "$name"; then
        echo "ardour-check-layout: the export $name failed:" >&2
        grep -v '^$' "$work/out/$name.log" | tail -5 >&2
        exit 1
    fi
}
# The master's left and right: peak and RMS, dBFS.
levels() {
    python3 tools/ardour-check/Levels.py "$work/out/$1.wav" |
        awk '{ printf "%s%s %s", (NR > 1 ? "  " : ""), (NR == 1 ? "L" : "R"), ($4 == "-" ? "silent" : $4 " / " $6) } END { print "" }'
}
width() { sed -n 's/^panner width //p' "$work/out/$1.log"; }

echo "Ardour $(ardour7-lua --version 2>/dev/null | head -1 | sed 's/^[^0-9]*//'), Dummy backend, 48 kHz; a track playing the voice sample (peak -3.3 dBFS)"
echo
echo "1. The master's left (L) and right (R) channel, peak / RMS in dBFS; with strict I/O off the panner's"
echo "   width as Ardour leaves it in brackets (target: strict I/O on as the track without a plug-in)"
for channels in 1 2; do
    [ "$channels" = 1 ] && echo "  mono track" || echo "  stereo track"
    printf "  %-6s %-31s %-38s %s\n" "" "strict I/O on" "strict I/O off" "strict I/O off, no panner"
    for kind in vst3 lv2 fat1 none; do
        run "$kind" "$channels" "on-$kind-$channels" DK_STRICT=1
        run "$kind" "$channels" "off-$kind-$channels" DK_STRICT=0
        run "$kind" "$channels" "bypass-$kind-$channels" DK_STRICT=0 DK_PANNER_OFF=1
        printf "  %-6s %-31s %-38s %s\n" "$kind" "$(levels "on-$kind-$channels")" \
            "$(levels "off-$kind-$channels") ($(width "off-$kind-$channels"))" "$(levels "bypass-$kind-$channels")"
    done
done
echo "  mono track, strict I/O off, no panner, the track's output 1 to both master inputs:"
for kind in vst3 lv2; do
    run "$kind" 1 "bypass-both-$kind" DK_STRICT=0 DK_PANNER_OFF=1 DK_TO_MASTER="1:1 1:2"
    printf "  %-6s %s\n" "$kind" "$(levels "bypass-both-$kind")"
done
echo "  (VST3, strict I/O off, mono track: $(grep -m1 '^plugin in' "$work/out/off-vst3-1.log" | sed 's/, instances.*//'),"
echo "   $(sed -n 's/^output map (plug-in -> track) \(\([^ ]* \)\{4\}\).*/plug-in output -> track output \1.../p' "$work/out/off-vst3-1.log"))"
echo
echo "2. Strict I/O off, the panner's width set to 100 %: the master's L and R, peak / RMS in dBFS"
for channels in 1 2; do
    for kind in vst3 lv2; do
        run "$kind" "$channels" "wide-$kind-$channels" DK_STRICT=0 DK_PAN_WIDTH=1
        printf "  %-6s %-6s %s (%s)\n" "$([ "$channels" = 1 ] && echo mono || echo stereo)" "$kind" "$(levels "wide-$kind-$channels")" \
            "$(width "wide-$kind-$channels")"
    done
done
echo
echo "3. Strict I/O off: which of the plug-in's 28 output channels (1-2 Main Output, 3-4 Voice 1, ..., 11-12"
echo "   MIDI Voice 1, ..., 27-28 All MIDI Voices) reach the master, and at what gain (a processor of that"
echo "   shape, each output a tone of its own)"
for channels in 1 2; do
    for wide in left 1; do
        name="tones-$channels-$wide"
        if [ "$wide" = left ]; then run tones "$channels" "$name" DK_STRICT=0; else run tones "$channels" "$name" DK_STRICT=0 DK_PAN_WIDTH=1; fi
        printf "  %-6s width %-4s %s\n" "$([ "$channels" = 1 ] && echo mono || echo stereo)" "$(width "$name")" \
            "$(python3 tools/ardour-check/Levels.py --tones "$work/out/$name.wav" | sed 's/channel 1/L/; s/channel 2/R/')"
    done
done
