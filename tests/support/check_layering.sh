#!/usr/bin/env bash
# Fails when an audio layer includes a GUI or processor header of JUCE.
set -u
root="$1"
bad=$(grep -rnE '#include *<juce_(gui_basics|gui_extra|graphics|audio_processors|audio_utils|audio_devices)' \
      "$root/dsp" "$root/engine" "$root/presets" "$root/core/kernel" "$root/core/params" 2>/dev/null)
if [ -n "$bad" ]; then
    echo "audio layers must not include GUI or processor headers:"
    echo "$bad"
    exit 1
fi
echo "layering ok"
