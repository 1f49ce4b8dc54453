#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fences a renderer that deletes a musician's files: numbered takes ("01-Verse.wav") look
# like bus files, the input may sit in the output folder, and the marker file the renderer
# leaves there can be edited by hand or be something else altogether. Only files an earlier run
# wrote, still as it wrote them, may go; each removal is printed; the input is never written
# over; a marker that is no small regular file is left alone and never holds the run; and a
# folder that cannot be written stops the run with exit 2 before any work.
set -euo pipefail
render="$1"; plugin="$2"; voice="$3"
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
sox "$voice" "$work/short.wav" trim 0 0.3
run() { "$render" --plugin "$plugin" --tail 0 "$@" >"$work/stdout" 2>"$work/stderr"; }

# The user's numbered takes, the input among them, stay; the bus files are written beside them.
out="$work/takes"
mkdir -p "$out"
cp "$work/short.wav" "$out/01-Vocal.wav"
cp "$work/short.wav" "$out/15-My_Vocal_Take.wav"
cp "$work/short.wav" "$out/01-Verse.wav"
run --input "$out/01-Vocal.wav" --out-dir "$out" || { fail "the render into a folder of takes failed"; sed 's/^/    /' "$work/stderr"; }
for take in 01-Vocal 15-My_Vocal_Take 01-Verse; do
    cmp -s "$work/short.wav" "$out/$take.wav" || fail "$take.wav was removed or changed"
done
[ -s "$out/00-Main_Output.wav" ] || fail "no bus file written"
cp "$out/00-Main_Output.wav" "$work/first-main.wav" 2>/dev/null || true
if grep -q "removed" "$work/stderr"; then fail "a first run removed something"; sed 's/^/    /' "$work/stderr"; fi

# A bus file an earlier run wrote and this one does not write again goes, and is named. It
# stands in for another plug-in's bus: one of this run's files, renamed (a rename keeps what
# identifies the file) and listed under its new name.
mv "$out/13-All_MIDI_Voices.wav" "$out/99-Old_Bus.wav"
sed -i 's/\t13-All_MIDI_Voices\.wav$/\t99-Old_Bus.wav/' "$out/.dk-render-files"
grep -qP '\t99-Old_Bus\.wav$' "$out/.dk-render-files" || fail "the marker does not list 13-All_MIDI_Voices.wav as the test expects"
# A hand-edited marker names the user's takes, in the old form (a bare name) and in the marker's
# own form with another file's figures; lines that point outside the folder or at the input are
# there too. None of these files is one the renderer wrote, so none may go.
cp "$work/short.wav" "$out/My Take.WAV"
cp "$work/short.wav" "$work/outside.wav"
figures=$(grep -P '\t00-Main_Output\.wav$' "$out/.dk-render-files" | cut -f1-4 || true)
{
    printf '%s\n' "01-Verse.wav" "My Take.WAV" "../outside.wav" "$work/outside.wav" "01-Vocal.wav"
    printf '%s\t%s\n' "$figures" "01-Verse.wav" "$figures" "My Take.WAV" "$figures" "01-Vocal.wav"
} >>"$out/.dk-render-files"
run --input "$out/01-Vocal.wav" --out-dir "$out" || fail "the second render failed"
[ ! -e "$out/99-Old_Bus.wav" ] || fail "the earlier run's bus file was kept"
grep -qF "removed $out/99-Old_Bus.wav" "$work/stderr" || { fail "the removal was not printed"; sed 's/^/    /' "$work/stderr"; }
[ "$(grep -c "removed" "$work/stderr")" -eq 1 ] || { fail "more than the earlier bus file was removed"; sed 's/^/    /' "$work/stderr"; }
for kept in "$work/outside.wav" "$out/01-Vocal.wav" "$out/01-Verse.wav" "$out/My Take.WAV"; do
    cmp -s "$work/short.wav" "$kept" || fail "$kept, named in a hand-edited marker, was removed or changed"
done
# A file the renderer wrote that the user then wrote over is theirs now.
line=$(grep -P '\t05-MIDI_Voice_1\.wav$' "$out/.dk-render-files" || true)
mv "$out/05-MIDI_Voice_1.wav" "$out/98-Edited.wav"
printf '%s\n' "${line/05-MIDI_Voice_1.wav/98-Edited.wav}" >>"$out/.dk-render-files"
cp "$work/short.wav" "$out/98-Edited.wav"
run --input "$out/01-Vocal.wav" --out-dir "$out" || fail "the third render failed"
cmp -s "$work/short.wav" "$out/98-Edited.wav" || fail "a bus file the user wrote over was removed"
if grep -q "removed" "$work/stderr"; then fail "the third run removed something"; sed 's/^/    /' "$work/stderr"; fi

# A refused run removes nothing either, though the marker lists a file it may remove.
mv "$out/98-Edited.wav" "$out/97-Old_Bus.wav"
line=$(grep -P '\t06-MIDI_Voice_2\.wav$' "$out/.dk-render-files" || true)
mv "$out/06-MIDI_Voice_2.wav" "$out/96-Old_Bus.wav"
printf '%s\n' "${line/06-MIDI_Voice_2.wav/96-Old_Bus.wav}" >>"$out/.dk-render-files"
listing=$(ls -A --full-time "$out")
set +e
run --input "$out/01-Vocal.wav" --out-dir "$out" --param-text Voice1Pich=4
got=$?
set -e
[ "$got" -eq 2 ] || fail "a mistyped parameter: exit $got"
[ "$(ls -A --full-time "$out")" = "$listing" ] || { fail "a refused run changed the folder"; diff <(echo "$listing") <(ls -A --full-time "$out") | sed 's/^/    /'; }

# A marker that is no small regular file (a FIFO nobody writes to, a link to a device, a
# million lines) is neither read nor written over, and the run ends; one line says so.
for kind in fifo device huge; do
    folder="$work/marker-$kind"
    mkdir -p "$folder"
    cp "$work/short.wav" "$folder/01-Verse.wav"
    case "$kind" in
        fifo) mkfifo "$folder/.dk-render-files" ;;
        device) ln -s /dev/zero "$folder/.dk-render-files" ;;
        huge) awk 'BEGIN { for (i = 0; i < 1000000; i++) print "01-Verse.wav" }' >"$folder/.dk-render-files" ;;
    esac
    before=$(stat -c '%F %s %i' "$folder/.dk-render-files")
    set +e
    # The time-out only ends a renderer that hangs, as one reading the FIFO would.
    timeout 120 "$render" --plugin "$plugin" --tail 0 --input "$work/short.wav" --out-dir "$folder" >"$work/stdout" 2>"$work/stderr"
    got=$?
    set -e
    if [ "$got" -ne 0 ] || [ "$(grep -c "ignored $folder/.dk-render-files" "$work/stderr")" -ne 1 ]; then
        fail "a $kind marker: exit $got, and the marker must be named once"; sed 's/^/    /' "$work/stderr"
    fi
    [ "$(stat -c '%F %s %i' "$folder/.dk-render-files")" = "$before" ] || fail "the $kind marker was written over"
    cmp -s "$work/short.wav" "$folder/01-Verse.wav" || fail "01-Verse.wav beside a $kind marker was removed"
done

# A bus file written again replaces the earlier one whole (a stream appending to it would
# leave the earlier run's audio in the file).
[ "$(stat -c %s "$out/00-Main_Output.wav")" -eq "$(stat -c %s "$work/first-main.wav")" ] || fail "the second run's Main Output is not the size of the first's ($(stat -c %s "$out/00-Main_Output.wav") against $(stat -c %s "$work/first-main.wav") bytes)"

# An input named like a bus file, in the output folder, is refused, not written over.
cp "$work/short.wav" "$out/00-Main_Output.wav"
set +e
run --input "$out/00-Main_Output.wav" --out-dir "$work/./takes"
got=$?
set -e
[ "$got" -eq 2 ] && grep -qF "would write over its input 00-Main_Output.wav" "$work/stderr" \
    || { fail "an input about to be written over: exit $got"; sed 's/^/    /' "$work/stderr"; }
cmp -s "$work/short.wav" "$out/00-Main_Output.wav" || fail "the input was written over"

# A folder that cannot be made or written in: exit 2 with the reason, before the plug-in loads.
touch "$work/a-file"
cases=("$work/a-file/sub|the folder cannot be created")
if [ "$(id -u)" -ne 0 ]; then
    mkdir "$work/locked" && chmod 555 "$work/locked"
    cases+=("$work/locked|no file can be written in the folder")
fi
for c in "${cases[@]}"; do
    folder="${c%%|*}"; reason="${c#*|}"
    set +e
    run --input "$work/short.wav" --out-dir "$folder"
    got=$?
    set -e
    if [ "$got" -ne 2 ] || ! grep -qF -- "--out-dir \"$folder\": $reason" "$work/stderr" || grep -q "loaded" "$work/stderr"; then
        fail "an unwritable folder $folder: exit $got"; sed 's/^/    /' "$work/stderr"
    fi
done

[ "$failures" -eq 0 ] && echo "only the renderer's own earlier files are removed, each named; the input and takes stay"
exit "$failures"
