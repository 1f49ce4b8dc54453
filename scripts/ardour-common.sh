# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the on-demand Ardour checks (sourced, not run): their options, what they need
# installed, the two plug-in builds, and a scratch HOME for Ardour.

# ardour_prepare <check name> [--build <dir>]: sets root and build, checks the tools and
# fat1, and builds both plug-in formats.
ardour_prepare() {
    local name=$1
    shift
    cd "$(dirname "${BASH_SOURCE[0]}")/.."
    root=$PWD
    build=build
    while [ $# -gt 0 ]; do
        case "$1" in
            --build) build=$2; shift 2 ;;
            *) echo "usage: scripts/$name.sh [--build <dir>]" >&2; exit 2 ;;
        esac
    done
    for tool in ardour7-lua python3; do
        if ! command -v "$tool" > /dev/null; then
            echo "$name: $tool is missing: apt-get install ardour x42-plugins python3" >&2
            exit 1
        fi
    done
    if [ ! -d /usr/lib/lv2/fat1.lv2 ]; then
        echo "$name: fat1 is missing: apt-get install x42-plugins" >&2
        exit 1
    fi
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
    cmake --build "$build" -j3 --target DorvikKalune_LV2 DorvikKalune_VST3 > /dev/null
}

# ardour_home: Ardour runs with HOME on a scratch folder ($work/home, removed on exit): its
# configuration, its plug-in cache, the Lua scripts and the bundles live there, and nothing
# of the user's is touched. The plug-in's two bundles are copied in.
ardour_home() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    home="$work/home"
    mkdir -p "$home/.vst3" "$home/.config/ardour7/scripts" "$work/lv2" "$work/out"
    cp -r "$build/DorvikKalune_artefacts/Release/VST3/Dorvik Kalune.vst3" "$home/.vst3/"
    cp -r "$build/DorvikKalune_artefacts/Release/LV2/Dorvik Kalune.lv2" "$work/lv2/"
}
