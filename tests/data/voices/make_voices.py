#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Regenerates the recorded-voice fixtures of this folder and notes.csv:

- sampled voices: sung legato melodies rendered by fluidsynth (reverb and chorus off),
  each in tune or bent 20 to 35 cents sharp (a different bend on every note, set as the
  note starts):
  - "Voice Oohs" and "Choir Aahs" of the General MIDI sound font of Debian's
    fluid-soundfont-gm, one melody from D2 to A5;
  - voices the shifter was not tuned on: "Choir Aahs" and "Voice Oohs" of timgm6mb-soundfont
    and "Synth Voice" of musescore-general-soundfont, in three ranges (low D2 to A3, middle
    A3 to A4, high A4 to C6), each with leaps and steps and some notes held long;
- speech: excerpts of the spoken WAV files that Debian's alsa-utils installs.

Every file is mono, 48 kHz, 16-bit, peaking at -3 dBFS. notes.csv lists each melody note:
file, start and end (seconds), MIDI note and bend (cents); it is always written whole.
Needs: fluidsynth fluid-soundfont-gm timgm6mb-soundfont musescore-general-soundfont
alsa-utils sox.
Usage: make_voices.py [FILE ...]   (only the files named; every file without names)"""
import os, subprocess, sys, tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
from write_midi import smf_bytes

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 48000
FLUID = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
TIMGM = "/usr/share/sounds/sf2/TimGM6mb.sf2"
MUSESCORE = "/usr/share/sounds/sf3/MuseScore_General_Full.sf3"
SPEECH = "/usr/share/sounds/alsa"

# Each melody: (MIDI note, milliseconds) sung legato, and the bend of each note when bent
# (cents sharp).
MELODIES = {
    # Up from D2 to A5 in leaps of a third to a fifth, then down by steps and leaps, so
    # there are large and small note changes in both directions.
    "whole": ([(38, 420), (45, 320), (50, 360), (53, 300), (57, 380), (62, 320), (65, 300), (69, 360), (74, 320),
               (77, 300), (81, 420), (76, 320), (72, 300), (67, 360), (64, 300), (60, 340), (55, 320), (50, 380)],
              [20, 35, 27, 32, 23, 30, 25, 34, 21, 29, 26, 33, 22, 31, 24, 28, 35, 20]),
    # Within one range each: leaps of a fourth up to an octave, thirds and steps both ways,
    # with the first and last notes and one between held 0.55 to 0.65 s.
    "low": ([(38, 600), (45, 280), (43, 240), (50, 300), (57, 650), (55, 240), (52, 280), (41, 550)],
            [24, 33, 21, 29, 35, 26, 31, 22]),
    "middle": ([(57, 550), (69, 300), (67, 240), (64, 280), (62, 650), (60, 250), (65, 300), (59, 550)],
               [30, 22, 34, 25, 20, 32, 27, 35]),
    "high": ([(69, 550), (76, 280), (74, 240), (79, 300), (84, 650), (81, 250), (77, 280), (71, 550)],
             [21, 28, 35, 23, 31, 26, 33, 20]),
}

# (output, sound font, programme, melody, bent)
VOICES = [("oohs-in-tune.wav", FLUID, 53, "whole", False), ("oohs-sharp.wav", FLUID, 53, "whole", True),
          ("aahs-sharp.wav", FLUID, 52, "whole", True),
          ("timgm-aahs-low-sharp.wav", TIMGM, 52, "low", True), ("timgm-aahs-middle-in-tune.wav", TIMGM, 52, "middle", False),
          ("timgm-aahs-high-sharp.wav", TIMGM, 52, "high", True), ("timgm-oohs-low-in-tune.wav", TIMGM, 53, "low", False),
          ("timgm-oohs-middle-sharp.wav", TIMGM, 53, "middle", True), ("timgm-oohs-high-in-tune.wav", TIMGM, 53, "high", False),
          ("musescore-synth-voice-low-sharp.wav", MUSESCORE, 54, "low", True),
          ("musescore-synth-voice-high-sharp.wav", MUSESCORE, 54, "high", True)]

# (output, source, start seconds, length seconds): the spoken part of each file.
SPEECH_CUTS = [("speech-front-center.wav", "Front_Center.wav", 0.0, 1.5),
               ("speech-rear-left.wav", "Rear_Left.wav", 0.0, 1.5),
               ("speech-side-right.wav", "Side_Right.wav", 0.0, 1.5)]


def midi_file(programme, melody, bent):
    # 1000 ticks per quarter at 60 bpm: one tick is one millisecond.
    events = [(0, b"\xff\x51" + (1000000).to_bytes(3, "big")), (0, bytes([0xC0, programme]))]
    tick, previous, notes = 200, None, []
    for (note, ms), cents in zip(*MELODIES[melody]):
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
    # Mixed to mono before the peak is set: sox would otherwise set it on the two channels
    # and mix after, and a stereo choir's mix peaks well under them. Repeatable (-R): the
    # same dither on every run, so a file made again is the same file.
    subprocess.run(["sox", "-R", source, "-r", str(RATE), "-b", "16", "-e", "signed-integer", target, "channels", "1", *effects,
                    "norm", "-3"], check=True)


def main(wanted):
    known = [v[0] for v in VOICES] + [s[0] for s in SPEECH_CUTS]
    unknown = [name for name in wanted if name not in known]
    if unknown:
        sys.exit("make_voices.py: no such fixture: %s (known: %s)" % (", ".join(unknown), ", ".join(known)))
    rows = ["file,start,end,note,cents"]
    with tempfile.TemporaryDirectory() as tmp:
        for name, sound_font, programme, melody, bent in VOICES:
            mid, raw = os.path.join(tmp, "melody.mid"), os.path.join(tmp, "raw.wav")
            data, notes = midi_file(programme, melody, bent)
            rows += ["%s,%.3f,%.3f,%d,%d" % ((name,) + n) for n in notes]
            if wanted and name not in wanted:
                continue
            open(mid, "wb").write(data)
            subprocess.run(["fluidsynth", "-ni", "-R", "0", "-C", "0", "-g", "0.6", "-r", str(RATE), "-F", raw, sound_font, mid],
                           check=True, capture_output=True)
            to_fixture(raw, os.path.join(HERE, name), "trim", "0", str(notes[-1][1] + 0.3))
    for name, source, start, length in SPEECH_CUTS:
        if not wanted or name in wanted:
            to_fixture(os.path.join(SPEECH, source), os.path.join(HERE, name), "trim", str(start), str(length))
    open(os.path.join(HERE, "notes.csv"), "w").write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
