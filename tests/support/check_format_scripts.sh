#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fences a format check that passes on unformatted sources, looks at files that are not ours
# (untracked, outside the source folders, not C++), or reads a broken .clang-format as
# "formatted"; and a format step that formats other files than the check checks.
# Runs the project's scripts and .clang-format in a scratch repository.
set -euo pipefail
root="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/core" "$work/dsp" "$work/views" "$work/engine" "$work/resources"
cp "$root/scripts/check-format.sh" "$root/scripts/format.sh" "$work/scripts/"
cp "$root/.clang-format" "$work/"
cd "$work"
git init -q .

unformatted='int twice(int x){if(!x)return 0;return 2*x;}'
printf 'int twice (int x)\n{\n    if (! x)\n        return 0;\n    return 2 * x;\n}\n' > core/Good.h
echo "$unformatted" > dsp/Bad.cpp
echo "$unformatted" > "views/Two Words.h"
echo "$unformatted" > resources/NotOurs.cpp
echo "$unformatted" > core/notes.txt
echo "$unformatted" > engine/Untracked.cpp
git add core dsp views resources

failures=0
fail() { echo "FAIL: $1"; sed 's/^/    /' "$work/out" 2>/dev/null || true; failures=$((failures + 1)); }

# The check names exactly our unformatted files and fails.
status=0
./scripts/check-format.sh > out 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "the check gave status $status on unformatted files, not 1"
grep -q "^    dsp/Bad.cpp$" out || fail "dsp/Bad.cpp is not listed"
grep -q "^    views/Two Words.h$" out || fail "a file with a space in its name is not listed"
grep -qE "Good.h|NotOurs|notes.txt|Untracked" out && fail "a formatted file or one that is not ours is listed"

# --list is what both scripts work on: tracked *.h and *.cpp files in the source folders.
printf 'core/Good.h\ndsp/Bad.cpp\nviews/Two Words.h\n' > expected
./scripts/check-format.sh --list | sort > out
cmp -s expected out || fail "--list does not give the tracked sources in the source folders"

# The format step formats those files, and only those; afterwards the check passes.
./scripts/format.sh > out 2>&1 || fail "the format step failed"
cmp -s core/Good.h dsp/Bad.cpp || fail "dsp/Bad.cpp was not formatted as .clang-format says"
cmp -s core/Good.h "views/Two Words.h" || fail "a file with a space in its name was not formatted"
for f in resources/NotOurs.cpp core/notes.txt engine/Untracked.cpp; do
    [ "$(cat "$f")" = "$unformatted" ] || fail "$f is not ours but was changed"
done
./scripts/check-format.sh > out 2>&1 || fail "the check failed on files the format step has just formatted"

# A .clang-format clang-format cannot read fails the check instead of passing it.
echo "IndentWidth: [" >> .clang-format
status=0
./scripts/check-format.sh > out 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a broken .clang-format gave status $status, not 2"

[ "$failures" -eq 0 ] && echo "the format check and the format step agree on our sources and fail on broken configuration"
exit "$failures"
