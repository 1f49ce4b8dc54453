#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fences a sanitizer pass that passes without testing anything: the test command builds and runs
# the list scripts/sanitizer-targets.sh gives, which must hold every layer's tests of a build
# folder, and must stop with a message when the folder is no build folder or lacks any of them.
set -euo pipefail
root="$1"; build="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; sed 's/^/    /' "$work/err"; failures=$((failures + 1)); }
targets="$root/scripts/sanitizer-targets.sh"

# The build folder of this run lists all four.
if bash "$targets" "$build" >"$work/out" 2>"$work/err"; then
    [ "$(tr '\n' ' ' <"$work/out")" = "dk_core_tests dk_dsp_tests dk_engine_tests dk_presets_tests " ] \
        || fail "the list is $(tr '\n' ' ' <"$work/out")"
else
    fail "the list of $build was refused"
fi

# A folder that is no build folder, and a build folder with none of those targets (the targets
# of a sanitizer build that lost its tests), each stop the pass with a message.
mkdir -p "$work/empty" "$work/project"
printf 'cmake_minimum_required(VERSION 3.16)\nproject(other NONE)\nadd_custom_target(dk_core_tests_data)\n' >"$work/project/CMakeLists.txt"
cmake -S "$work/project" -B "$work/project/build" >/dev/null
for c in "$work/empty|cannot list the targets of $work/empty" \
    "$work/project/build|has no target dk_core_tests dk_dsp_tests dk_engine_tests dk_presets_tests"; do
    folder="${c%%|*}"; message="${c#*|}"
    set +e
    bash "$targets" "$folder" >"$work/out" 2>"$work/err"
    got=$?
    set -e
    if [ "$got" -eq 0 ] || [ -s "$work/out" ] || ! grep -qF -- "$message" "$work/err"; then
        fail "$folder: exit $got, printed \"$(cat "$work/out")\"; the message must hold: $message"
    fi
done

# The test command runs exactly that list and stops when it fails.
grep -qF './scripts/sanitizer-targets.sh "$ASAN_DIR") || {' "$root/scripts/test.sh" \
    || { echo "FAIL: scripts/test.sh does not take its sanitizer list from scripts/sanitizer-targets.sh"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "the sanitizer pass gets every layer's tests or stops with a message"
exit "$failures"
