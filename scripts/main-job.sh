#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The main job on a fresh Debian 12 machine: install what is missing, build, install the
# VST3 and LV2 into the user's plug-in folders, then process the bundled voice sample
# through the installed plug-in, loaded as a JUCE-based host loads it, writing every
# output bus to a 32-bit float WAV file whose path is printed, and say what was rendered.
# JOBS sets the number of compile jobs (every processor unless set), as for scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
BUILD_DIR="${BUILD_DIR:-build}"
OUT_DIR="${OUT_DIR:-$ROOT/out}"
JOBS="${JOBS:-$(nproc)}"

./scripts/install-deps.sh

export CCACHE_BASEDIR="$ROOT"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$JOBS" --target DorvikKalune_VST3 DorvikKalune_LV2 DorvikKalune_Standalone dk-render

build_path=$(cd "$BUILD_DIR" && pwd)
artefacts="$build_path/DorvikKalune_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Dorvik Kalune.vst3" "$HOME/.lv2/Dorvik Kalune.lv2"
cp -r "$artefacts/VST3/Dorvik Kalune.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Dorvik Kalune.lv2" "$HOME/.lv2/"
# Paths in quotes: they hold a space, and a pasted path must work as it stands.
echo "Installed: \"$HOME/.vst3/Dorvik Kalune.vst3\""
echo "Installed: \"$HOME/.lv2/Dorvik Kalune.lv2\""

cat <<'TEXT'

Rendering resources/voice/voice-sample.wav through the installed VST3 with this patch:
  Voice 1   On, +4 semitones (a major third above the singer)
  Voice 2   On, +7 semitones (a fifth above)
  Voice 3   On, -12 semitones (an octave below)
  Voice 4   Off
  MIDI      note 64 (E4), velocity 100, from 1.0 s for 2.0 s: one note, so MIDI Voice 1 sings it
  Output    gain -9 dB, so that the main output's sum of voice and harmonies stays below full scale;
            it acts on the Main Output only: the voice buses keep their own levels
TEXT

# The renderer prints each file's path; they are shown after its report, in quotes.
written=$(mktemp)
trap 'rm -f "$written"' EXIT
# The plug-in keeps presets and settings under HOME; rendering uses a home inside the build
# folder, so the job leaves nothing in the user's home but the installed plug-ins.
vst3="$HOME/.vst3/Dorvik Kalune.vst3"
render_home="$build_path/render-home"
mkdir -p "$render_home"
HOME="$render_home" "$build_path/tools/renderer/dk-render" \
    --plugin "$vst3" \
    --input "$ROOT/resources/voice/voice-sample.wav" \
    --out-dir "$OUT_DIR" \
    --param-text Voice1State=On --param-text Voice1Pitch=4 \
    --param-text Voice2State=On --param-text Voice2Pitch=7 \
    --param-text Voice3State=On --param-text Voice3Pitch=-12 \
    --param-text Voice4State=Off --param-text OutputGain=-9dB \
    --note 64:1.0:2.0 \
    ${DK_RENDER_ARGS:-} >"$written"
echo
echo "Files written (paths in quotes, for pasting):"
while IFS= read -r file; do printf '  "%s"\n' "$file"; done <"$written"

cat <<'TEXT'

Why some buses are silent:
  Voice 4             the fourth harmony voice is off in this patch
  MIDI Voice 2 to 8   only one MIDI note is played, and it takes MIDI Voice 1
                      ("All MIDI Voices" carries the sum of every MIDI voice, 1 to 11)
Every file starts where the input starts: the plug-in's latency is taken off the front.
A voice bus may peak above 0 dBFS: the 32-bit float files keep such samples as they are,
unclipped, so turning the file down restores the whole wave.
TEXT

cat <<TEXT

The Standalone application (built, not installed); start it with its path in quotes:
  "$artefacts/Standalone/Dorvik Kalune"
It opens with audio input muted: put on headphones, then click "Settings..." in its bar and
untick "Mute audio input".
TEXT
