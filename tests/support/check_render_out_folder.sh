#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fences a renderer that deletes a musician's files: numbered takes ("01-Verse.wav") look
# like bus files, and the input may sit in the output folder. Only files named in the marker
# an earlier run left may go, each removal is printed, the input is never written over, and
# a folder that cannot be written stops the run with exit 2 before any work.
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

# A bus file an earlier run wrote and this one does not write again goes, and is named; a
# marker line that points outside the folder, or at the input, removes nothing.
echo "99-Old_Bus.wav" >>"$out/.dk-render-files"
printf '%s\n' "../outside.wav" "$work/outside.wav" "01-Vocal.wav" >>"$out/.dk-render-files"
cp "$work/short.wav" "$out/99-Old_Bus.wav"
cp "$work/short.wav" "$work/outside.wav"
run --input "$out/01-Vocal.wav" --out-dir "$out" || fail "the second render failed"
[ ! -e "$out/99-Old_Bus.wav" ] || fail "the earlier run's bus file was kept"
grep -qF "removed $out/99-Old_Bus.wav" "$work/stderr" || { fail "the removal was not printed"; sed 's/^/    /' "$work/stderr"; }
[ "$(grep -c "removed" "$work/stderr")" -eq 1 ] || { fail "more than the earlier bus file was removed"; sed 's/^/    /' "$work/stderr"; }
[ -e "$work/outside.wav" ] && [ -e "$out/01-Vocal.wav" ] && [ -e "$out/01-Verse.wav" ] || fail "a file outside the marker's own was removed"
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
