#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a file includes a header of a layer above its own (core < dsp < engine;
# presets beside the engine, on the core alone; the processor on all of those; the editor
# on everything; the plug-in files on the editor too), or when an audio layer includes a
# GUI or processor module of JUCE. Layers are told by their top folder, so sub-folders need
# no edit here. Tests, tools and benchmarks may include anything; no layer includes them.
set -u
root="${1:?usage: check_layering.sh <source root>}"
cd "$root" || exit 2

dirs=()
for d in core dsp engine presets views containers editor; do
    [ -d "$d" ] && dirs+=("$d")
done

# file:line:text of every include in the layers' sources.
includes=$(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${dirs[@]}")

bad=$(printf '%s\n' "$includes" | awk '
    function layerOf(path,    top)
    {
        # The plug-in files sit in core/processor but link above the editor
        # (cmake/DorvikLayers.cmake, dk_plugin).
        if (path ~ /^core\/processor\/(PitchProcessor\.cpp|PluginEntry\.cpp)$/) return "plugin"
        if (path ~ /^core\/processor\//) return "processor"
        top = path
        sub(/\/.*/, "", top)
        if (top == path) return ""
        if (top == "core" || top == "dsp" || top == "engine" || top == "presets") return top
        if (top == "views" || top == "containers" || top == "editor") return "ui"
        if (top == "tests" || top == "tools" || top == "benchmarks") return "tools"
        return ""
    }
    # Folds "a/b/../c" and "./" so a relative include names its real folder.
    function normalise(path,    n, parts, out, k, i)
    {
        n = split(path, parts, "/")
        k = 0
        for (i = 1; i <= n; ++i)
        {
            if (parts[i] == "" || parts[i] == ".") continue
            if (parts[i] == ".." && k > 0) { --k; continue }
            out[++k] = parts[i]
        }
        path = ""
        for (i = 1; i <= k; ++i) path = path (i > 1 ? "/" : "") out[i]
        return path
    }
    BEGIN {
        allowed["core"] = " core "
        allowed["dsp"] = " core dsp "
        allowed["engine"] = " core dsp engine "
        allowed["presets"] = " core presets "
        allowed["processor"] = " core dsp engine presets processor "
        allowed["ui"] = " core dsp engine presets processor ui "
        allowed["plugin"] = " core dsp engine presets processor ui plugin "
        audio["core"] = audio["dsp"] = audio["engine"] = audio["presets"] = 1
    }
    {
        file = $0; sub(/:.*/, "", file)
        own = layerOf(file)
        if (own == "") next

        match($0, /include[[:space:]]*[<"]/)
        rest = substr($0, RSTART + RLENGTH - 1)
        if (rest ~ /^</)
        {
            header = substr(rest, 2); sub(/>.*/, "", header)
            if ((own in audio) && header ~ /^juce_(gui_basics|gui_extra|graphics|audio_processors|audio_utils|audio_devices)/)
                print "GUI/processor module in the " own " layer: " $0
            next
        }

        header = substr(rest, 2); sub(/".*/, "", header)
        target = header
        # A header named without its layer folder is looked up beside the file first.
        if (header !~ /^(core|dsp|engine|presets|views|containers|editor|tests|tools|benchmarks)\//)
        {
            dir = file; sub(/\/[^\/]*$/, "", dir)
            target = normalise(dir "/" header)
        }
        theirs = layerOf(target)
        if (theirs == "") next
        if (index(allowed[own], " " theirs " ") == 0)
            print own " includes " theirs ": " $0
    }')

if [ -n "$bad" ]; then
    echo "includes against the layer order (core < dsp < engine; presets on core; processor; editor):"
    echo "$bad"
    exit 1
fi
echo "layering ok"
