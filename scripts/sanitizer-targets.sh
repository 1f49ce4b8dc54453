#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the test targets the test command's AddressSanitizer pass builds and runs, one a line,
# once the configured build folder given has every one of them. Otherwise it stops (exit 1)
# with a message naming what is missing: a pass over a shorter or empty list would pass
# without testing what it says it tests.
set -euo pipefail
build_dir="$1"
wanted=(dk_core_tests dk_dsp_tests dk_engine_tests dk_presets_tests)
if ! listing=$(cmake --build "$build_dir" --target help 2>&1); then
    echo "sanitizer-targets: cannot list the targets of $build_dir:" >&2
    echo "$listing" | sed 's/^/    /' >&2
    exit 1
fi
missing=()
for target in "${wanted[@]}"; do
    grep -qE "(^|[^[:alnum:]_])${target}([^[:alnum:]_]|\$)" <<<"$listing" || missing+=("$target")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "sanitizer-targets: $build_dir has no target ${missing[*]}; the sanitizer pass would not test them" >&2
    exit 1
fi
printf '%s\n' "${wanted[@]}"
