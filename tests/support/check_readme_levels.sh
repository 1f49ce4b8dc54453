#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fences README figures that go stale as the voices' sound changes: the README's renderer
# examples run as written (with the built VST3 in place of the installed one), and each one's
# Main Output must stay below full scale, as the README says; and every level the README
# quotes in dBFS must be one this check measures (the voice sample's peak) or full scale itself.
set -euo pipefail
render="$1"; plugin="$2"; root="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cd "$root"

peak_dbfs() {
    sox "$1" -n stat 2>&1 | awk '/(Maximum|Minimum) +amplitude/ {v = $3 < 0 ? -$3 : $3; if (v > p) p = v}
        END { if (p > 0) printf "%.1f\n", 20 * log(p) / log(10); else print "silent" }'
}

# Each renderer command of the README's sh blocks, continuation lines joined.
python3 - README.md >"$work/examples" <<'PY'
import re, sys
for block in re.findall(r"```sh\n(.*?)```", open(sys.argv[1]).read(), re.S):
    for line in block.replace("\\\n", " ").splitlines():
        if line.strip().startswith("build/tools/renderer/dk-render "):
            print(" ".join(line.split()))
PY
[ -s "$work/examples" ] || fail "no renderer example found in the README"
n=0
while IFS= read -r example; do
    n=$((n + 1))
    command="${example/build\/tools\/renderer\/dk-render /\"\$1\" }"
    command="${command/\"\$HOME\/.vst3\/Dorvik Kalune.vst3\"/\"\$2\"}"
    command=$(sed -E 's#--out-dir [^ ]+#--out-dir "$3"#' <<<"$command")
    if ! bash -c "$command" example "$render" "$plugin" "$work/$n" >/dev/null 2>"$work/stderr"; then
        fail "the README's example failed: $example"; sed 's/^/    /' "$work/stderr"; continue
    fi
    level=$(peak_dbfs "$work/$n/00-Main_Output.wav")
    echo "example $n: Main Output peak $level dBFS"
    awk -v l="$level" 'BEGIN { exit !(l != "silent" && l < 0) }' \
        || fail "the README's example reaches $level dBFS on the Main Output, not below full scale: $example"
done <"$work/examples"

# Levels the README quotes: full scale, and the voice sample's peak as measured now.
sample=$(peak_dbfs resources/voice/voice-sample.wav)
while IFS= read -r quoted; do
    case "$quoted" in
        "0 dBFS" | "$sample dBFS") ;;
        *) fail "the README quotes $quoted, which no check measures (the voice sample peaks at $sample dBFS); levels of the renderer's output move with the sound: quote the level report's figures only with a check that measures them" ;;
    esac
done < <(grep -oE '[-+]?[0-9]+(\.[0-9]+)? dBFS' README.md)
grep -qF "which peaks at $sample dBFS" README.md || fail "the README does not give the voice sample's peak, $sample dBFS"

[ "$failures" -eq 0 ] && echo "the README's examples stay below full scale, and it quotes no level that moves with the sound"
exit "$failures"
