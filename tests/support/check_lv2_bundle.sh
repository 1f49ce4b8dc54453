#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fences a renderer that loads some other installed copy of an LV2 instead of the bundle it
# is given: whole or broken copies with the same URI in ~/.lv2 and on LV2_PATH must neither
# replace the given bundle nor stand in for a broken or missing one. A bundle that declares
# several plug-ins loads the one --uri names, and only that way. Its stepped parameters
# take the plug-in's own steps and names.
set -euo pipefail
render="$1"; bundle="$2"; voice="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
export LV2_PATH="$work/lv2-path"
mkdir -p "$HOME/.lv2" "$LV2_PATH"
name=$(basename "$bundle")
binary=$(cd "$bundle" && ls -- *.so)
sox "$voice" "$work/short.wav" trim 0 0.5

install_copy() # <folder> whole|broken
{
    rm -rf "${1:?}/$name"
    cp -r "$bundle" "$1/$name"
    if [ "$2" = broken ]; then : > "$1/$name/$binary"; fi
}
run() { "$render" --plugin "$@" --input "$work/short.wav" --out-dir "$work/out" --tail 0 >"$work/stdout" 2>"$work/stderr"; }
failures=0
fail() { echo "FAIL: $1"; sed 's/^/    /' "$work/stderr"; failures=$((failures + 1)); }

# The given bundle is whole; broken copies are installed: it must render with the given one.
install_copy "$HOME/.lv2" broken
install_copy "$LV2_PATH" broken
if run "$bundle"; then
    level=$(sox "$(head -n 1 "$work/stdout")" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    awk -v l="$level" 'BEGIN { exit !(l > 0.01) }' || fail "the given bundle rendered silence"
else
    fail "an installed broken copy was loaded instead of the given whole bundle"
fi

# Whole copies are installed; the given bundle is broken, not a bundle, or missing: refused,
# each with its own reason.
install_copy "$HOME/.lv2" whole
install_copy "$LV2_PATH" whole
cp -r "$bundle" "$work/broken.lv2"
: > "$work/broken.lv2/$binary"
mkdir "$work/empty.lv2"
while IFS='|' read -r given expected; do
    if run "$work/$given"; then
        fail "$given was accepted (an installed copy stood in for it)"
    elif ! grep -q -- "$expected" "$work/stderr"; then
        fail "$given: the message does not say \"$expected\""
    fi
done <<'CASES'
broken.lv2|is empty
empty.lv2|is not an LV2 bundle
missing.lv2|does not exist
CASES

# A bundle declaring a second plug-in beside ours (same binary): refused without --uri, and
# with a URI it does not declare; with ours it renders.
uri=$(awk '/a lv2:Plugin/ { print prev } { prev = $1 }' "$bundle/manifest.ttl" | tr -d '<>' | head -n 1)
rm -rf "$HOME/.lv2/$name" "$LV2_PATH/$name"
cp -r "$bundle" "$work/twin.lv2"
printf '\n<%s-twin>\n\ta lv2:Plugin ;\n\tlv2:binary <%s> .\n' "$uri" "$(printf '%s' "$binary" | sed 's/ /%20/g')" >>"$work/twin.lv2/manifest.ttl"
if run "$work/twin.lv2"; then
    fail "a bundle of two plug-ins loaded without --uri"
elif ! grep -q -- "declares several plug-ins.*--uri" "$work/stderr"; then
    fail "two plug-ins without --uri: the message does not name --uri"
fi
if run "$work/twin.lv2" --uri "http://dorvik.invalid/none"; then
    fail "a URI the bundle does not declare was accepted"
elif ! grep -q -- "declares no plug-in <http://dorvik.invalid/none>" "$work/stderr"; then
    fail "an undeclared URI: the message does not name it"
fi
run "$work/twin.lv2" --uri "$uri" || fail "the bundle's own plug-in did not load by its URI"

# JUCE's LV2 host sees whole-number and choice parameters as continuous ports: their steps
# and names come from the plug-in's own table, so a fraction is refused, a choice is taken
# by either of its names, and what was set is printed in the plug-in's words.
"$render" --plugin "$bundle" --list-params >"$work/params" 2>"$work/stderr" || fail "--list-params failed"
grep -qF 'ArpOctaveRange: one of "0", "1", "2", "3", "4", "5"' "$work/params" || fail "ArpOctaveRange is not listed by its steps: $(grep ArpOctaveRange "$work/params")"
grep -qF 'Key: one of "C", "C#/Db"' "$work/params" || fail "Key is not listed by its names: $(grep '^Key:' "$work/params")"
if run "$bundle" --param-text ArpOctaveRange=1.25; then
    fail "ArpOctaveRange=1.25 was accepted"
elif ! grep -qF '"1.25" is not one of its values of ArpOctaveRange' "$work/stderr"; then
    fail "ArpOctaveRange=1.25: the message does not say it is not one of its values"
fi
run "$bundle" --param-text Key=Eb --param-text ArpOctaveRange=2 --param-text Voice1State=On \
    || fail "Key=Eb, ArpOctaveRange=2 and Voice1State=On were refused"
grep -qF 'dk-render: set Key=D#/Eb, ArpOctaveRange=2, Voice1State=On' "$work/stderr" || fail "the values set are not printed"

[ "$failures" -eq 0 ] && echo "the renderer loads exactly the bundle it is given"
exit "$failures"
