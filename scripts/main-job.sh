#!/usr/bin/env bash
# The main job on a fresh Debian 12 machine: install what is missing, build, install the
# VST3 and LV2 into the user's plug-in folders, then process the bundled voice sample
# through the installed plug-in, loaded as a JUCE-based host loads it, writing every
# output bus to a WAV file whose path is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
BUILD_DIR="${BUILD_DIR:-build}"
OUT_DIR="${OUT_DIR:-$ROOT/out}"

./scripts/install-deps.sh

export CCACHE_BASEDIR="$ROOT"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$(nproc)" --target DorvikKalune_VST3 DorvikKalune_LV2 DorvikKalune_Standalone dk-render

artefacts="$BUILD_DIR/DorvikKalune_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Dorvik Kalune.vst3" "$HOME/.lv2/Dorvik Kalune.lv2"
cp -r "$artefacts/VST3/Dorvik Kalune.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Dorvik Kalune.lv2" "$HOME/.lv2/"
echo "Installed: $HOME/.vst3/Dorvik Kalune.vst3"
echo "Installed: $HOME/.lv2/Dorvik Kalune.lv2"

# Harmony voices on: a major third and a fifth above, an octave below; MIDI note 64
# plays the voice as a MIDI voice for two seconds of the phrase.
echo "Rendering the voice sample; output buses:"
"$BUILD_DIR/tools/renderer/dk-render" \
    --plugin "$HOME/.vst3/Dorvik Kalune.vst3" \
    --input "$ROOT/resources/voice/voice-sample.wav" \
    --out-dir "$OUT_DIR" \
    --param-text Voice1State=On --param-text Voice1Pitch=4 \
    --param-text Voice2State=On --param-text Voice2Pitch=7 \
    --param-text Voice3State=On --param-text Voice3Pitch=-12 \
    --note 64:1.0:2.0 \
    ${DK_RENDER_ARGS:-}
