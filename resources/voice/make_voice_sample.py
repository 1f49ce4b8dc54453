#!/usr/bin/env python3
"""Regenerates voice-sample.wav: a short sung-vowel melody ("Voice Oohs" of the
General MIDI sound font shipped by Debian's fluid-soundfont-gm, rendered by
fluidsynth). Needs: fluidsynth fluid-soundfont-gm sox."""
import os, struct, subprocess, tempfile

# (note, beats) at 100 bpm: a phrase in A minor around the middle of a voice's range.
MELODY = [(57, 1), (60, 1), (64, 2), (62, 1), (60, 1), (59, 1), (57, 2)]
TICKS = 480

def var_len(n):
    out = [n & 0x7f]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7f) | 0x80)
        n >>= 7
    return bytes(out)

def midi_file():
    ev = bytearray()
    ev += var_len(0) + bytes([0xff, 0x51, 3]) + (600000).to_bytes(3, "big")  # 100 bpm
    ev += var_len(0) + bytes([0xc0, 53])                                   # Voice Oohs
    gap = 0
    for note, beats in MELODY:
        ev += var_len(gap) + bytes([0x90, note, 96])
        ev += var_len(int(beats * TICKS * 0.95)) + bytes([0x80, note, 0])
        gap = int(beats * TICKS * 0.05)
    ev += var_len(gap + TICKS) + bytes([0xff, 0x2f, 0])
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS)
    return header + b"MTrk" + struct.pack(">I", len(ev)) + bytes(ev)

here = os.path.dirname(os.path.abspath(__file__))
with tempfile.TemporaryDirectory() as tmp:
    mid = os.path.join(tmp, "melody.mid")
    raw = os.path.join(tmp, "raw.wav")
    open(mid, "wb").write(midi_file())
    subprocess.run(["fluidsynth", "-ni", "-g", "0.8", "-r", "44100", "-F", raw,
                    "/usr/share/sounds/sf2/FluidR3_GM.sf2", mid], check=True, capture_output=True)
    subprocess.run(["sox", raw, "-b", "16", "-c", "1", os.path.join(here, "voice-sample.wav"),
                    "norm", "-3", "trim", "0", "5.8"], check=True)
