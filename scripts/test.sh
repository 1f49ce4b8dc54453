#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs the test suite (first pass); then
# builds the core, dsp, engine and presets tests again with AddressSanitizer,
# UndefinedBehaviorSanitizer and the precondition checks (DK_ASSERT) in a second build
# folder and runs them (second pass); then builds the tests written to catch races with
# ThreadSanitizer in a third build folder and runs them (third pass). DK_SKIP_SANITIZERS=1
# skips the second and third passes. Every test runs with HOME on a folder inside the build
# folder; nothing is written into the caller's home but the compiler cache.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
JOBS="${JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

./scripts/install-deps.sh
# Unformatted sources fail the run before anything is built; scripts/format.sh formats them.
./scripts/check-format.sh
# Every source file of ours carries its licence line; scripts/add-spdx-lines.py adds missing ones.
# Exit 1 lists the files; anything else is a failure of the check itself, never "all present".
spdx_status=0
missing=$(python3 scripts/add-spdx-lines.py --check) || spdx_status=$?
if [ "$spdx_status" -eq 1 ]; then
    echo "test: these files have no SPDX-License-Identifier line (scripts/add-spdx-lines.py adds it):" >&2
    echo "$missing" | sed 's/^/    /' >&2
    exit 1
elif [ "$spdx_status" -ne 0 ]; then
    echo "test: scripts/add-spdx-lines.py --check failed (status $spdx_status)" >&2
    exit 2
fi

echo "== first pass: build and run every test"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$JOBS"
(cd "$BUILD_DIR" && ctest --output-on-failure -j "$JOBS" --timeout 900)

if [ "${DK_SKIP_SANITIZERS:-0}" != "1" ]; then
    echo "== second pass: the core, dsp, engine and presets tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    ASAN_DIR="${BUILD_DIR}-asan"
    cmake -S . -B "$ASAN_DIR" -DCMAKE_BUILD_TYPE=Release -DDK_SANITIZE=ON
    # A list that came out short or empty would let the pass succeed without testing anything.
    targets=$(./scripts/sanitizer-targets.sh "$ASAN_DIR") || { echo "test: the sanitizer pass has no full list of tests to run" >&2; exit 1; }
    # shellcheck disable=SC2086
    cmake --build "$ASAN_DIR" -j "$JOBS" --target $targets
    export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    pattern="^($(paste -sd '|' <<<"$targets"))\$"
    (cd "$ASAN_DIR" && ctest --output-on-failure --no-tests=error -j "$JOBS" --timeout 900 -R "$pattern")
fi

if [ "${DK_SKIP_SANITIZERS:-0}" != "1" ]; then
    echo "== third pass: the tests written to catch races, under ThreadSanitizer"
    TSAN_DIR="${BUILD_DIR}-tsan"
    cmake -S . -B "$TSAN_DIR" -DCMAKE_BUILD_TYPE=Release -DDK_TSAN=ON
    cmake --build "$TSAN_DIR" -j "$JOBS" --target dk_thread_tests
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
    (cd "$TSAN_DIR" && ctest --output-on-failure --no-tests=error -j "$JOBS" --timeout 900 -L '^tsan$')
fi
