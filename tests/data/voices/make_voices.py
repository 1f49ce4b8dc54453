#!/usr/bin/env python3
"""Regenerates the recorded-voice fixtures of this folder and notes.csv:

- sampled voices: "Voice Oohs" and "Choir Aahs" of the General MIDI sound font that Debian's
  fluid-soundfont-gm ships, rendered by fluidsynth (reverb and chorus off) as legato
  melodies from D2 to A5, in tune and bent 20 to 35 cents sharp (a different bend on every
  note, set as the note starts);
- speech: excerpts of the spoken WAV files that Debian's alsa-utils installs.

Every file is mono, 48 kHz, 16-bit, peaking at -3 dBFS. notes.csv lists each melody note:
file, start and end (seconds), MIDI note and bend (cents).
Needs: fluidsynth fluid-soundfont-gm alsa-utils sox. Usage: make_voices.py"""
import os, subprocess, sys, tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
from write_midi import smf_bytes

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 48000
SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
SPEECH = "/usr/share/sounds/alsa"

# (MIDI note, milliseconds) sung legato: up from D2 to A5 in leaps of a third to a fifth,
# then down by steps and leaps, so there are large and small note changes in both directions.
MELODY = [(38, 420), (45, 320), (50, 360), (53, 300), (57, 380), (62, 320), (65, 300), (69, 360),
          (74, 320), (77, 300), (81, 420), (76, 320), (72, 300), (67, 360), (64, 300), (60, 340),
          (55, 320), (50, 380)]
BENDS = [20, 35, 27, 32, 23, 30, 25, 34, 21, 29, 26, 33, 22, 31, 24, 28, 35, 20]

# (output, programme, bent)
VOICES = [("oohs-in-tune.wav", 53, False), ("oohs-sharp.wav", 53, True), ("aahs-sharp.wav", 52, True)]

# (output, source, start seconds, length seconds): the spoken part of each file.
SPEECH_CUTS = [("speech-front-center.wav", "Front_Center.wav", 0.0, 1.5),
               ("speech-rear-left.wav", "Rear_Left.wav", 0.0, 1.5),
               ("speech-side-right.wav", "Side_Right.wav", 0.0, 1.5)]


def midi_file(programme, bent):
    # 1000 ticks per quarter at 60 bpm: one tick is one millisecond.
    events = [(0, b"\xff\x51" + (1000000).to_bytes(3, "big")), (0, bytes([0xC0, programme]))]
    tick, previous, notes = 200, None, []
    for (note, ms), cents in zip(MELODY, BENDS):
        if previous is not None:
            events.append((tick, bytes([0x80, previous, 0])))
        # The default bend range is two semitones either side: 8192 steps per 200 cents.
        bend = 8192 + round(cents / 200.0 * 8192) if bent else 8192
        events.append((tick, bytes([0xE0, bend & 0x7F, bend >> 7])))
        events.append((tick, bytes([0x90, note, 100])))
        notes.append((tick / 1000.0, (tick + ms) / 1000.0, note, cents if bent else 0))
        tick += ms
        previous = note
    events.append((tick, bytes([0x80, previous, 0])))
    events.append((tick + 400, b"\xff\x2f"))
    return smf_bytes(1000, [events]), notes


def to_fixture(source, target, *effects):
    subprocess.run(["sox", source, "-r", str(RATE), "-c", "1", "-b", "16", "-e", "signed-integer", target, *effects, "norm", "-3"],
                   check=True)


def main():
    rows = ["file,start,end,note,cents"]
    with tempfile.TemporaryDirectory() as tmp:
        for name, programme, bent in VOICES:
            mid, raw = os.path.join(tmp, "melody.mid"), os.path.join(tmp, "raw.wav")
            data, notes = midi_file(programme, bent)
            open(mid, "wb").write(data)
            subprocess.run(["fluidsynth", "-ni", "-R", "0", "-C", "0", "-g", "0.6", "-r", str(RATE), "-F", raw, SOUND_FONT, mid],
                           check=True, capture_output=True)
            to_fixture(raw, os.path.join(HERE, name), "trim", "0", str(notes[-1][1] + 0.3))
            rows += ["%s,%.3f,%.3f,%d,%d" % ((name,) + n) for n in notes]
    for name, source, start, length in SPEECH_CUTS:
        to_fixture(os.path.join(SPEECH, source), os.path.join(HERE, name), "trim", str(start), str(length))
    open(os.path.join(HERE, "notes.csv"), "w").write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
