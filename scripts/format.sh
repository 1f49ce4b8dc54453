#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats our own C++ sources in place with the root's .clang-format: the files
# scripts/check-format.sh checks. CLANG_FORMAT names another clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT="${CLANG_FORMAT:-clang-format}"
JOBS="${JOBS:-$(nproc)}"

if ! command -v "$CLANG_FORMAT" > /dev/null; then
    echo "format: $CLANG_FORMAT not found; scripts/install-deps.sh installs it" >&2
    exit 2
fi
./scripts/check-format.sh --list | xargs -r -d '\n' -n 40 -P "$JOBS" "$CLANG_FORMAT" --style=file -i
