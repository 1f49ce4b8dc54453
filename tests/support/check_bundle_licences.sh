#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fences bundles installed without their licence texts: the GPL, the embedded font's OFL and
# the notice of what the plug-in is built with must travel inside each bundle.
# Usage: check_bundle_licences.sh <.vst3 bundle> <LV2 bundle>
set -euo pipefail
failures=0
for folder in "$1/Contents/Resources/Licences" "$2/Licences"; do
    for file in LICENSE.txt Oswald-OFL.txt NOTICE.txt; do
        [ -s "$folder/$file" ] || { echo "FAIL: $folder/$file is missing"; failures=$((failures + 1)); }
    done
    grep -q "GNU GENERAL PUBLIC LICENSE" "$folder/LICENSE.txt" 2>/dev/null || { echo "FAIL: $folder/LICENSE.txt is not the GPL"; failures=$((failures + 1)); }
    grep -q "SIL OPEN FONT LICENSE" "$folder/Oswald-OFL.txt" 2>/dev/null || { echo "FAIL: $folder/Oswald-OFL.txt is not the OFL"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] && echo "both bundles carry the GPL, the OFL and the notice"
exit "$failures"
