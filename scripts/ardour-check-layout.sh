#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What reaches the master from the plug-in on an Ardour track, headless: Ardour 7 (Debian's
# ardour, its ardour7-lua on the Dummy backend at 48 kHz), each figure beside x42's fat1 and
# minimal Lua processors of the plug-in's shape (one input, 28 outputs, the input copied to
# output 1, the others silent: tools/ardour-check/WideCopy.lua) and of 2 and 3 outputs:
#   1. a mono track with strict I/O on, and with it off (Ardour then grows the track to the
#      plug-in's 28 outputs), the track's panner on and bypassed: export level, both formats;
#   2. where the 28-output processor's output 1 lands among the track's outputs, the panner on.
# On demand only (Ardour is a large package): apt-get install ardour x42-plugins
#
#   scripts/ardour-check-layout.sh [--build <dir>]
set -euo pipefail
source "$(dirname "$0")/ardour-common.sh"
ardour_prepare ardour-check-layout "$@"

ardour_home
cp tools/ardour-check/TestVoice.lua "$home/.config/ardour7/scripts/dk_test_voice.lua"
for width in 2 3 28; do
    sed "s/audio_out = 28/audio_out = $width/; s/\"DK Wide Copy 28\"/\"DK Wide Copy $width\"/" \
        tools/ardour-check/WideCopy.lua > "$home/.config/ardour7/scripts/dk_wide_copy_$width.lua"
done
# Ardour takes a VST3's scan from its cache only when the cache is newer than the module, and
# the cache's time has whole seconds: the copy is dated a minute back.
find "$home/.vst3" -exec touch -d '1 minute ago' {} +
cat > "$home/.config/ardour7/config" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config><Option name="discover-plugins-on-start" value="1"/></Config></Ardour>
XML

exported() { python3 -c 'import sys, wave; sys.exit(0 if wave.open(sys.argv[1]).getnframes() > 0 else 1)' "$work/out/$1.wav" 2> /dev/null; }
# run <plug-in> <name> [VAR=value ...]: one headless Ardour run of tools/ardour-check/Layout.lua.
# Ardour 7.3 may crash while quitting after the export, now and then before it (then the run
# is repeated once); the export and the printed lines count.
run() {
    local kind=$1 name=$2
    shift 2
    for _ in 1 2; do
        # Ardour 7.3 lists the VST3 only in the first run after its scanner indexed it.
        HOME=$home LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$home/.vst3/Dorvik Kalune.vst3"
        rm -rf "$work/out/session-$name" "$work/out/$name.wav"
        { env HOME="$home" LV2_PATH="$work/lv2:/usr/lib/lv2" DK_PLUGIN="$kind" DK_OUT="$work/out" DK_NAME="$name" "$@" \
            ardour7-lua "$root/tools/ardour-check/Layout.lua" > "$work/out/$name.log" 2>&1; } 2> /dev/null || true
        if exported "$name" && grep -q "^track outputs" "$work/out/$name.log"; then return; fi
    done
    if ! exported "$name"; then
        echo "ardour-check-layout: the export $name failed:" >&2
        grep -v '^$' "$work/out/$name.log" | tail -5 >&2
        exit 1
    fi
}
# The left channel's peak, the track reaching the master's left input.
level() { python3 - "$work/out/$1.wav" << 'PY'
import sys, wave, struct, math
w = wave.open(sys.argv[1]); raw = w.readframes(w.getnframes())
x = struct.unpack("<%dh" % (len(raw) // 2), raw)[::w.getnchannels()]
peak = max(abs(v) for v in x) / 32768.0
# The export's dither alone stays below -80 dB.
print("silent (dither only)" if peak < 1e-4 else "%.1f dB peak" % (20 * math.log10(peak)))
PY
}
# The insert's track-side channels, then the plug-in's own.
shape() { sed -n 's/^plugin in \([0-9]*\) out \([0-9]*\) (natural in \([0-9]*\) out \([0-9]*\)).*/\1 in, \2 out; pins \3\/\4/p' "$work/out/$1.log"; }

echo "Ardour $(ardour7-lua --version 2>/dev/null | head -1 | sed 's/^[^0-9]*//'), Dummy backend, 48 kHz; a mono track playing a sung test tone"
echo
echo "1. Mono track: export level (target: not silent, both formats)"
printf "  %-8s %-26s %-26s %-26s\n" "" "strict I/O on" "strict I/O off" "strict I/O off, no panner"
for row in vst3 lv2 fat1 copy-2 copy-3 copy-28; do
    kind=${row%%-*}
    width=${row#copy-}
    run "$kind" "on-$row" DK_STRICT=1 DK_WIDTH="$width"
    run "$kind" "off-$row" DK_STRICT=0 DK_WIDTH="$width"
    run "$kind" "bypass-$row" DK_STRICT=0 DK_WIDTH="$width" DK_PANNER_OFF=1
    printf "  %-8s %-26s %-26s %-26s\n" "$row" "$(level "on-$row")" "$(level "off-$row")" "$(level "bypass-$row")"
    printf "  %-8s %-26s %-26s %-26s\n" "" "($(shape "on-$row"))" "($(shape "off-$row"))" "($(shape "bypass-$row"))"
done
echo "  (copy-N: the minimal Lua processor, its one input copied to output 1 of N)"
echo "  VST3, strict I/O off: $(sed -n 's/^output map (plug-in -> track) \(\([^ ]* \)\{4\}\).*/plug-in output -> track output \1.../p' "$work/out/off-vst3.log")"
echo
echo "2. The minimal processor on the mono track, strict I/O off, the panner on: which of the"
echo "   track's outputs carry its output 1 (each alone on the master's left input)"
found=""
for tap in $(seq 28); do
    run copy "tap-$tap" DK_STRICT=0 DK_WIDTH=28 DK_TAP="$tap"
    if [ "$(level "tap-$tap")" != "silent (dither only)" ]; then found="$found $tap"; fi
done
echo "  track outputs:${found:- none}"
