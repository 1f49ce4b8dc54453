#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fences a renderer that takes wrong input without a word (an unknown text becoming a
# default, note 200 playing another note, "--block abc" becoming 1, a note after the end of
# the file never playing, a missing and an unreadable file reported alike, channels past the
# second dropped, a path that is no plug-in taken for a failure while running, a relative
# user folder ignored): each wrong value must stop the run with exit code 2 and a message
# naming the flag, the value and what is accepted, before anything is created: a refused run
# leaves no folder behind. A compressed sound file is named for what it is, with a way to
# convert it, not called damaged. Also: --list-presets and --list-params.
set -euo pipefail
render="$1"; plugin="$2"; voice="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox "$voice" "$work/short.wav" trim 0 0.3
sox -n -r 44100 -c 8 "$work/eight.wav" synth 0.3 sine 440
echo "not audio" > "$work/notes.txt"
touch "$work/a-file"
sox -n -r 44100 -c 1 "$work/take.flac" synth 0.3 sine 440
sox -n -r 44100 -c 1 "$work/take.ogg" synth 0.3 sine 440
# Three silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz), the last two after an ID3 tag.
frame() { printf '\xff\xfb\x90\x64'; head -c 413 /dev/zero; }
{ frame; frame; frame; } >"$work/take.mp3"
{ printf 'ID3\x04\x00\x00\x00\x00\x00\x0a'; head -c 10 /dev/zero; frame; frame; } >"$work/tagged.mp3"
base=(--plugin "$plugin" --input "$work/short.wav" --out-dir "$work/out")
failures=0
cases=0

# expected exit code | words the message must hold | arguments (tab-separated)
while IFS='|' read -r code expected args; do
    IFS=$'\t' read -r -a extra <<< "$args"
    cases=$((cases + 1))
    set +e
    "$render" "${extra[@]}" >"$work/stdout" 2>"$work/stderr"
    got=$?
    set -e
    if [ "$got" -ne "$code" ] || ! grep -qF -- "$expected" "$work/stderr"; then
        echo "FAIL: ${extra[*]}: exit $got (expected $code), message must hold: $expected"
        sed 's/^/    /' "$work/stderr"
        failures=$((failures + 1))
    fi
    # Every check comes before the output folder is made.
    if [ -e "$work/new" ]; then
        echo "FAIL: ${extra[*]}: the refused run left $(find "$work/new" | tail -n 1)"
        rm -rf "$work/new"
        failures=$((failures + 1))
    fi
done < <(sed -e "s#@BASE@#--plugin	@PLUGIN@	--input	@WORK@/short.wav	--out-dir	@WORK@/new/a/b#" \
             -e "s#@WORK@#$work#g" -e "s#@PLUGIN@#$plugin#g" -e "s#@ARCH@#$(uname -m)#g" <<'CASES'
2|unknown flag "--bogus"; accepted: --plugin|@BASE@	--bogus	1
2|--block needs a value|@BASE@	--block
2|--block "abc": not a block size; accepted: a whole number of samples from 1 to 65536|@BASE@	--block	abc
2|--block "0": not a block size|@BASE@	--block	0
2|--block "12x": not a block size|@BASE@	--block	12x
2|--tail "-1": not a tail length; accepted: a number of seconds from 0|@BASE@	--tail	-1
2|--plugin "@WORK@/x.vst3": given a second time|@BASE@	--plugin	@WORK@/x.vst3
2|--note "200:0:1": the note "200" is not a MIDI note number; accepted: a whole number from 0 to 127|@BASE@	--note	200:0:1
2|--note "64:0": not three or four fields|@BASE@	--note	64:0
2|--note "64:0:0": the length "0" is not a time in seconds|@BASE@	--note	64:0:0
2|--note "64:0:1:0": the velocity "0" is not a MIDI velocity|@BASE@	--note	64:0:1:0
2|--note "64:9:1": it starts at 9.00 s, after the input ends; accepted: a start from 0 to below 0.30 s|@BASE@	--note	64:9:1
2|--param "Voice1Pitch=2": "2" is not a normalised value; accepted: <id>=<normalised value from 0 to 1>|@BASE@	--param	Voice1Pitch=2
2|--param-text "Voice1State=Maybe": "Maybe" is not one of its values of Voice1State; accepted: one of "Off", "On"|@BASE@	--param-text	Voice1State=Maybe
2|--param-text "Voice1Pitch=99": "99" is outside the parameter's range of Voice1Pitch; accepted: a value from "-12" to "12"|@BASE@	--param-text	Voice1Pitch=99
2|--param-text "Voice1Pitch=abc": "abc" is not a number the parameter reads|@BASE@	--param-text	Voice1Pitch=abc
2|--param-text "Scale=Majr": "Majr" is not one of its values of Scale; accepted: one of "Chromatic", "Major"|@BASE@	--param-text	Scale=Majr
2|--param-text "ArpSyncRate=1/5": "1/5" is not one of its values|@BASE@	--param-text	ArpSyncRate=1/5
2|--param-text "ArpOctaveRange=1.25": "1.25" is not one of its values|@BASE@	--param-text	ArpOctaveRange=1.25
2|--param-text "Key=H": "H" is not one of its values of Key; accepted: one of "C", "C#/Db"|@BASE@	--param-text	Key=H
2|cannot load the plug-in: "@PLUGIN@/Contents/@ARCH@-linux/Dorvik Kalune.so" is neither a .vst3 nor an LV2 bundle|--plugin	@PLUGIN@/Contents/@ARCH@-linux/Dorvik Kalune.so	--list-params
2|the plug-in has no parameter "NoSuch"; accepted: an id that dk-render --plugin <plug-in> --list-params prints|@BASE@	--param-text	NoSuch=1
2|(did you mean Voice1State?)|@BASE@	--param-text	voice1state=On
2|cannot load the plug-in: "@WORK@/Dorvik Kalune.vst3" does not exist|--plugin	@WORK@/Dorvik Kalune.vst3	--input	@WORK@/short.wav	--out-dir	@WORK@/new/a/b
2|--param-text "Voice1State": no <id>=<value> pair|@BASE@	--param-text	Voice1State
2|--preset "No Such Preset": no factory or user preset of that name; accepted: |@BASE@	--preset	No Such Preset
2|--input "@WORK@/missing.wav": no such file; accepted: a WAV (.wav) or AIFF (.aif, .aiff) file|--plugin	@PLUGIN@	--input	@WORK@/missing.wav	--out-dir	@WORK@/new/a/b
2|--input "@WORK@/notes.txt": not a sound file in a format the renderer reads, or damaged; accepted: a WAV|--plugin	@PLUGIN@	--input	@WORK@/notes.txt	--out-dir	@WORK@/new/a/b
2|--input "@WORK@/take.flac": a FLAC file, a format the renderer does not read; accepted: a WAV (.wav) or AIFF (.aif, .aiff) file; convert it first, e.g. sox in.flac out.wav|--plugin	@PLUGIN@	--input	@WORK@/take.flac	--out-dir	@WORK@/new/a/b
2|--input "@WORK@/take.ogg": an Ogg Vorbis file, a format the renderer does not read; accepted: a WAV (.wav) or AIFF (.aif, .aiff) file; convert it first, e.g. sox in.ogg out.wav|--plugin	@PLUGIN@	--input	@WORK@/take.ogg	--out-dir	@WORK@/new/a/b
2|--input "@WORK@/take.mp3": an MP3 file (MPEG audio), a format the renderer does not read; accepted: a WAV (.wav) or AIFF (.aif, .aiff) file; convert it first, e.g. ffmpeg -i in.mp3 out.wav|--plugin	@PLUGIN@	--input	@WORK@/take.mp3	--out-dir	@WORK@/new/a/b
2|--input "@WORK@/tagged.mp3": an MP3 file (MPEG audio), a format|--plugin	@PLUGIN@	--input	@WORK@/tagged.mp3	--out-dir	@WORK@/new/a/b
2|--input "@WORK@": a folder, not a file|--plugin	@PLUGIN@	--input	@WORK@	--out-dir	@WORK@/new/a/b
2|--out-dir "@WORK@/a-file": a file, not a folder|--plugin	@PLUGIN@	--input	@WORK@/short.wav	--out-dir	@WORK@/a-file
2|--input is missing|--plugin	@PLUGIN@	--out-dir	@WORK@/new/a/b
2|--plugin is missing|--list-params
2|--input "@WORK@/eight.wav": the file has 8 channels; accepted: a mono or stereo file|--plugin	@PLUGIN@	--input	@WORK@/eight.wav	--out-dir	@WORK@/new/a/b
2|--midi "@WORK@/missing.mid": no such file; accepted: a Standard MIDI File|@BASE@	--midi	@WORK@/missing.mid
2|--midi "@WORK@/notes.txt": not a Standard MIDI File, or damaged|@BASE@	--midi	@WORK@/notes.txt
2|cannot load the plug-in: "@WORK@/none.vst3" does not exist|--plugin	@WORK@/none.vst3	--list-params
2|cannot load the plug-in: "@WORK@/a-file" is neither a .vst3 nor an LV2 bundle|--plugin	@WORK@/a-file	--input	@WORK@/short.wav	--out-dir	@WORK@/new/a/b
2|cannot load the plug-in: "@WORK@/notes.txt" is neither a .vst3 nor an LV2 bundle|--plugin	@WORK@/notes.txt	--list-params
CASES
)
[ "$cases" -ge 37 ] || { echo "FAIL: only $cases cases ran"; exit 1; }

# Accepted forms: any capitals, a number with or without its unit, a list entry, a preset by
# name in any capitals; the preset's fourth voice (off by default) must sound.
if "$render" "${base[@]}" --block 256 --tail 0.1 --preset "gospel stack" --param-text Voice1State=on \
    --param-text Voice1Pitch=+4 --param-text OutputGain=-6dB --param-text ArpSyncRate=1/4 \
    --param-text Key=eb --param Voice2Volume=0.5 --note 64:0.1:0.1:90 >"$work/stdout" 2>"$work/stderr"; then
    level=$(sox "$work/out/04-Voice_4.wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    awk -v l="$level" 'BEGIN { exit !(l > 0.001) }' || { echo "FAIL: the preset's fourth voice is silent"; failures=$((failures + 1)); }
    # The values applied, in the plug-in's words: a choice taken by one of its names.
    grep -qF 'dk-render: set Voice2Volume=' "$work/stderr" && grep -qF 'Voice1State=On, Voice1Pitch=4, OutputGain=-6dB, ArpSyncRate=1/4, Key=D#/Eb' "$work/stderr" \
        || { echo "FAIL: the values set are not printed"; sed 's/^/    /' "$work/stderr"; failures=$((failures + 1)); }
else
    echo "FAIL: accepted forms were refused"; sed 's/^/    /' "$work/stderr"; failures=$((failures + 1))
fi

# A relative user folder would mean another folder in every working directory.
set +e
DORVIK_KALUNE_USER_DIR=relative/user "$render" "${base[@]}" >"$work/stdout" 2>"$work/stderr"
got=$?
set -e
if [ "$got" -ne 2 ] || ! grep -qF 'DORVIK_KALUNE_USER_DIR "relative/user": a relative path; accepted: an absolute path' "$work/stderr"; then
    echo "FAIL: a relative DORVIK_KALUNE_USER_DIR: exit $got"; sed 's/^/    /' "$work/stderr"; failures=$((failures + 1))
fi

# --list-presets: the factory presets and the user's, by category; no plug-in needed.
mkdir -p "$work/user/Presets"
cp "$(dirname "$voice")/../presets/Gospel Stack.ptprs" "$work/user/Presets/My Stack.ptprs"
DORVIK_KALUNE_USER_DIR="$work/user" "$render" --list-presets >"$work/presets"
python3 - "$work/presets" <<'PY' || failures=$((failures + 1))
import sys
groups, heading, category = {}, None, None
for line in open(sys.argv[1]):
    if not line.startswith(" "):
        heading = line.split()[0]
    elif not line.startswith("    "):
        category = line.strip()
    else:
        groups.setdefault((heading, category), set()).add(line.strip())
expected = [("Factory", "harmonize", "Gospel Stack"), ("Factory", "mpe", "MPE Slide Pan"), ("User", "harmonize", "My Stack")]
missing = [e for e in expected if e[2] not in groups.get(e[:2], set())]
factory = set().union(*(names for (h, _), names in groups.items() if h == "Factory"))
if missing or len(factory) < 84:
    print("FAIL: --list-presets lacks", missing, "or lists", len(factory), "factory presets")
    sys.exit(1)
PY

# Listing reads and creates nothing: a home without the plug-in's folders keeps none.
mkdir -p "$work/empty-home"
env -u DORVIK_KALUNE_USER_DIR HOME="$work/empty-home" "$render" --list-presets >/dev/null
[ ! -e "$work/empty-home/Documents" ] || { echo "FAIL: --list-presets created $(find "$work/empty-home/Documents" | tail -n 1)"; failures=$((failures + 1)); }

# --list-params: every parameter with its range or its values and its default.
"$render" --plugin "$plugin" --list-params >"$work/params"
count=$(grep -c '; default "' "$work/params")
[ "$count" -ge 189 ] || { echo "FAIL: --list-params printed $count parameters"; failures=$((failures + 1)); }
for line in 'Voice1State: one of "Off", "On"; default' 'Voice1Pitch: from "-12" to "12"' 'Scale: one of "Chromatic", "Major"' \
    'OutputGain: from "-20dB" to "20dB"; e.g.'; do
    grep -qF -- "$line" "$work/params" || { echo "FAIL: --list-params lacks: $line"; failures=$((failures + 1)); }
done

[ "$failures" -eq 0 ] && echo "every wrong value is refused with its flag, value and what is accepted"
exit "$failures"
