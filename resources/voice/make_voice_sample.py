#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Regenerates voice-sample.wav: a short sung-vowel melody ("Voice Oohs" of the
General MIDI sound font shipped by Debian's fluid-soundfont-gm, rendered by
fluidsynth). Needs: fluidsynth fluid-soundfont-gm sox."""
import os, subprocess, sys, tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from write_midi import smf_bytes

# (note, beats) at 100 bpm: a phrase in A minor around the middle of a voice's range.
MELODY = [(57, 1), (60, 1), (64, 2), (62, 1), (60, 1), (59, 1), (57, 2)]
TICKS = 480

def midi_file():
    events = [(0, b"\xff\x51" + (600000).to_bytes(3, "big")),  # 100 bpm
              (0, bytes([0xc0, 53]))]                           # Voice Oohs
    tick = 0
    for note, beats in MELODY:
        events.append((tick, bytes([0x90, note, 96])))
        tick += int(beats * TICKS * 0.95)
        events.append((tick, bytes([0x80, note, 0])))
        tick += int(beats * TICKS * 0.05)
    events.append((tick + TICKS, b"\xff\x2f"))
    return smf_bytes(TICKS, [events])

here = os.path.dirname(os.path.abspath(__file__))
with tempfile.TemporaryDirectory() as tmp:
    mid = os.path.join(tmp, "melody.mid")
    raw = os.path.join(tmp, "raw.wav")
    open(mid, "wb").write(midi_file())
    subprocess.run(["fluidsynth", "-ni", "-g", "0.8", "-r", "44100", "-F", raw,
                    "/usr/share/sounds/sf2/FluidR3_GM.sf2", mid], check=True, capture_output=True)
    subprocess.run(["sox", raw, "-b", "16", "-c", "1", os.path.join(here, "voice-sample.wav"),
                    "norm", "-3", "trim", "0", "5.8"], check=True)
