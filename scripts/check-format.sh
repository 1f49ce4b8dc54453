#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails, listing the files, when clang-format with the root's .clang-format would change any
# of our own C++ sources: the *.h and *.cpp files git tracks under the folders below. Build
# folders, resources and anything git does not track are never looked at. scripts/format.sh
# formats the same files; --list prints them. CLANG_FORMAT names another clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT="${CLANG_FORMAT:-clang-format}"
JOBS="${JOBS:-$(nproc)}"

source_folders=(core dsp engine presets views containers editor tools tests benchmarks)

list_sources()
{
    git ls-files -- "${source_folders[@]}" | grep -E '\.(h|cpp)$' || true
}

if [ "${1:-}" = "--list" ]; then
    list_sources
    exit 0
fi

if ! command -v "$CLANG_FORMAT" > /dev/null; then
    echo "check-format: $CLANG_FORMAT not found; scripts/install-deps.sh installs it" >&2
    exit 2
fi

# One clang-format per batch of files: starting it costs more than formatting a file.
report=$(mktemp)
trap 'rm -f "$report"' EXIT
status=0
list_sources | xargs -r -d '\n' -n 40 -P "$JOBS" "$CLANG_FORMAT" --style=file --dry-run --Werror --ferror-limit=1 \
    2> "$report" || status=$?

# xargs says 123 when a clang-format found something to change; anything else is a failure
# of the check itself (a broken .clang-format, a crash), which must not pass as "formatted".
changed=$(sed -nE 's/^(.+):[0-9]+:[0-9]+: error: code should be clang-formatted.*/\1/p' "$report" | sort -u)
if [ "$status" -ne 0 ] && { [ "$status" -ne 123 ] || [ -z "$changed" ]; }; then
    cat "$report" >&2
    echo "check-format: $CLANG_FORMAT failed (status $status)" >&2
    exit 2
fi
if [ -n "$changed" ]; then
    echo "check-format: $(echo "$changed" | wc -l) file(s) are not formatted as .clang-format says" \
         "($("$CLANG_FORMAT" --version | sed 's/.*version //')):" >&2
    echo "$changed" | sed 's/^/    /' >&2
    echo "check-format: scripts/format.sh formats them" >&2
    exit 1
fi
echo "check-format: all $(list_sources | wc -l) files already match .clang-format (checked, none changed)"
