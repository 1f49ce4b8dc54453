#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the factory presets (resources/presets/*.ptprs) from the table below.

Each preset names only the values that differ from the defaults; loading a preset starts
from the default state, so the rest come from there. Numbers are written as <real>, texts
(choices, notes, sync rates, modulation destinations) as <string>, in the layout the
plug-in's own writer uses: CRLF lines, two-space indents, keys in ascending id order.

Run it after editing the table, then rebuild: the build packs the folder into the
plug-in. With --check it only reports files that differ from the table."""
import pathlib
import struct
import sys

CATEGORIES = ("tune", "double", "harmonize", "morph", "utility", "sequence", "midi", "mpe")


def P(name, categories, values):
    return name, categories, values


def seq(*steps):
    """Sequencer step values 1..n, plus the length."""
    values = {"SequencerLength": len(steps)}
    for i, v in enumerate(steps, 1):
        values["SequencerStep%02dValue" % i] = v
    return values


# Each preset's OutputGain brings its Main Output's peak to the input's peak or just under
# (in 0.5 dB steps; never raised): stacked voices and MIDI voices add up well above the voice
# alone. The figures come from the factory level test, which prints every preset's peak
# against the input's with DK_PRINT_PRESET_PEAKS=1 (tests/plugin/FactoryPresetLevelTest.cpp);
# measure again after a change to a preset or to the engine's levels.
PRESETS = [
    # ---- shipped since the first release ----
    P("Chipmunk", ["morph"], {"Voice1Formant": 5, "Voice1Pitch": 7}),
    P("Deep Voice", ["morph"], {"OutputGain": -1, "Voice1Formant": -4, "Voice1Pitch": -5}),
    P("Dry Bypass", ["utility"], {"DryWet": 0}),
    P("Fixed Drone Fifth", ["harmonize", "utility"], {"OutputGain": -3, "TuneCorrection": 12, "Voice2Note": "C3", "Voice2PitchShiftingMode": "Flatten", "Voice2State": 1, "Voice2Volume": -12, "Voice3Note": "G3", "Voice3PitchShiftingMode": "Flatten", "Voice3State": 1, "Voice3Volume": -14}),
    P("Formant Shift Up", ["morph"], {"OutputGain": -0.5, "Voice1Formant": 3}),
    P("Gated Stutter", ["sequence", "utility"], {"SequencerAmount1": 100, "SequencerDestination1": "Voice1Volume", "SequencerMotionMode": "Sync", "SequencerState": 1, **seq(1, 1, 0, 1, 1, 0, 1, 1), "SequencerStepsPerBeat": 8}),
    P("Giant", ["morph"], {"OutputGain": -1.5, "Voice1Filter": 0.4, "Voice1Formant": -6, "Voice1Pitch": -12}),
    P("Gospel Stack", ["harmonize"], {"OutputGain": -5, "QuantizeSpeed": 50, "Scale": "Major", "TuneCorrection": 30, "Voice2Delay": 7, "Voice2Pan": -0.5, "Voice2Pitch": 4, "Voice2State": 1, "Voice2Volume": -6, "Voice3Delay": 11, "Voice3Pan": 0.5, "Voice3Pitch": 7, "Voice3State": 1, "Voice3Volume": -7, "Voice4Filter": 0.42, "Voice4Pitch": -12, "Voice4State": 1, "Voice4Volume": -9}),
    P("Hard Tune", ["tune"], {"OutputGain": -0.5, "QuantizeSpeed": 0, "Scale": "Chromatic", "TuneCorrection": 2}),
    P("Low Latency Tune", ["utility", "tune"], {"Key": "C#/Db", "OutputGain": -0.5, "QuantizeSpeed": 20, "RealTime": 1, "Scale": "Major", "TuneCorrection": 2}),
    P("MIDI Arp Up", ["midi", "sequence"], {"ArpGate": 70, "ArpOctaveRange": 1, "ArpPlayMode": "Up", "ArpState": 1, "ArpSyncMode": "Sync", "ArpSyncRate": "1/16", "MidiAttack": 5, "MidiPolyMode": "Poly", "MidiRelease": 60, "OutputGain": -8}),
    P("MIDI Choir", ["midi", "harmonize"], {"MidiAttack": 60, "MidiPolyMode": "Poly", "MidiRelease": 400, "MidiStereo": 60, "MidiVolume": -4, "OutputGain": -6.5, "TuneCorrection": 1, "Voice1Volume": -2}),
    P("Minor Key Tune", ["tune"], {"Key": "A", "OutputGain": -0.5, "QuantizeSpeed": 35, "Scale": "Natural Minor", "TuneCorrection": 2}),
    P("Minor Sixths Below", ["harmonize"], {"Key": "A", "OutputGain": -3.5, "QuantizeSpeed": 45, "Scale": "Natural Minor", "TuneCorrection": 6, "Voice2Pan": -0.3, "Voice2Pitch": -4, "Voice2State": 1, "Voice2Volume": -5}),
    P("Mono Lead Glide", ["midi"], {"MidiAttack": 15, "MidiGlide": 120, "MidiPolyMode": "Mono", "MidiRelease": 120, "OutputGain": -5, "Voice1State": 0}),
    P("Natural Tune", ["tune"], {"Key": "F#/Gb", "QuantizeSpeed": 60, "Scale": "Major", "TuneCorrection": 2}),
    P("Octave Double", ["double", "harmonize"], {"OutputGain": -3, "Voice2Delay": 6, "Voice2Filter": 0.4, "Voice2Pitch": -12, "Voice2State": 1, "Voice2Volume": -9}),
    P("Octave Down", ["utility"], {"OutputGain": -2.5, "Voice1Pitch": -12}),
    P("Octave Up", ["utility"], {"OutputGain": -1.5, "Voice1Pitch": 12}),
    P("Pan Sequence", ["sequence", "double"], {"OutputGain": -3, "SequencerAmount1": 90, "SequencerDestination1": "Voice2Pan", "SequencerMotionMode": "Sync", "SequencerState": 1, **seq(0.1, 0.9, 0.1, 0.9, 0.3, 0.7, 0.3, 0.7), "SequencerStepsPerBeat": 8, "Voice2Delay": 12, "Voice2State": 1, "Voice2Volume": -4}),
    P("Pentatonic Glide", ["tune"], {"Key": "G", "QuantizeSpeed": 120, "Scale": "Major Pentatonic", "TuneCorrection": 2}),
    P("Power Fifths", ["harmonize"], {"OutputGain": -4.5, "Scale": "Chromatic", "Voice2Pan": 0.3, "Voice2Pitch": 7, "Voice2State": 1, "Voice2Volume": -6, "Voice3Pan": -0.3, "Voice3Pitch": -5, "Voice3State": 1, "Voice3Volume": -7}),
    P("Pressure Swell", ["mpe", "midi"], {"MidiAttack": 120, "MidiPolyMode": "Poly", "MidiRelease": 500, "OutputGain": -9.5, "PressureAmount1": 100, "PressureDestination1": "MidiVolume"}),
    P("Quad Stack", ["double"], {"OutputGain": -3, "Voice1Pan": -0.8, "Voice1Volume": -4, "Voice2Delay": 13, "Voice2Pan": 0.8, "Voice2State": 1, "Voice2Volume": -6, "Voice3Delay": 22, "Voice3Formant": -0.5, "Voice3Pan": -0.35, "Voice3State": 1, "Voice3Volume": -8, "Voice4Delay": 31, "Voice4Formant": 0.5, "Voice4Pan": 0.35, "Voice4State": 1, "Voice4Volume": -8}),
    P("Robot Monotone", ["tune", "morph"], {"OutputGain": -5.5, "QuantizeSpeed": 0, "Scale": "Chromatic", "TuneCorrection": 2, "Voice1Note": "A3", "Voice1PitchShiftingMode": "Flatten"}),
    P("Slide Formant", ["mpe"], {"MidiPolyMode": "Poly", "OutputGain": -12, "PressureAmount1": 80, "PressureDestination1": "MidiVolume", "SlideAmount1": 60, "SlideDestination1": "MidiFormant"}),
    P("Stepping Harmony", ["sequence", "harmonize"], {"OutputGain": -4.5, "QuantizeSpeed": 30, "Scale": "Major", "SequencerAmount1": 60, "SequencerDestination1": "Voice2Pitch", "SequencerMotionMode": "Sync", "SequencerState": 1, **seq(0.5, 0.7, 0.9, 0.7, 0.5, 0.3, 0.1, 0.3), "SequencerStepsPerBeat": 8, "TuneCorrection": 6, "Voice2Pan": 0.3, "Voice2Pitch": 4, "Voice2State": 1, "Voice2Volume": -5}),
    P("Thirds Above", ["harmonize"], {"OutputGain": -2.5, "QuantizeSpeed": 40, "Scale": "Major", "TuneCorrection": 6, "Voice1Pan": -0.15, "Voice2Pan": 0.35, "Voice2Pitch": 4, "Voice2State": 1, "Voice2Volume": -5}),
    P("Thirds And Fifths", ["harmonize"], {"OutputGain": -4, "QuantizeSpeed": 40, "Scale": "Major", "TuneCorrection": 14, "Voice2Pan": -0.45, "Voice2Pitch": 4, "Voice2State": 1, "Voice2Volume": -6, "Voice3Pan": 0.45, "Voice3Pitch": 7, "Voice3State": 1, "Voice3Volume": -7}),
    P("Tight Double", ["double"], {"OutputGain": -3, "Voice1Pan": -0.3, "Voice2Delay": 9, "Voice2Pan": 0.3, "Voice2State": 1, "Voice2Volume": -4}),
    P("Velocity Colour", ["midi"], {"KeyboardAmount1": 40, "KeyboardDestination1": "MidiPan", "MidiFilter": 0.25, "MidiPolyMode": "Poly", "NoteOnVelocityAmount1": 50, "NoteOnVelocityDestination1": "MidiFilter", "OutputGain": -12}),
    P("Vibrato Voice", ["morph", "tune"], {"Lfo1Amount1": 35, "Lfo1Destination1": "Voice1Fine", "Lfo1FreeRate": 5.5, "Lfo1Smooth": 20, "Lfo1State": 1, "Lfo1SyncMode": "Free"}),
    P("Wide Double", ["double"], {"OutputGain": -1, "Voice1Pan": -0.7, "Voice1Stereo": -40, "Voice2Delay": 21, "Voice2Formant": 0.4, "Voice2Pan": 0.7, "Voice2State": 1, "Voice2Stereo": 40, "Voice2Volume": -3}),
    # ---- tuning in several keys and scales ----
    P("Snap Tune Eb Major", ["tune"], {"Key": "D#/Eb", "OutputGain": -1, "QuantizeSpeed": 0, "Scale": "Major", "TuneCorrection": 2}),
    P("Blues Tune C", ["tune"], {"Key": "C", "QuantizeSpeed": 30, "Scale": "Minor Pentatonic", "TuneCorrection": 2}),
    P("Harmonic Minor Tune D", ["tune"], {"Key": "D", "QuantizeSpeed": 25, "Scale": "Harmonic Minor", "TuneCorrection": 2}),
    P("Pentatonic Snap C", ["tune"], {"Key": "C", "OutputGain": -0.5, "QuantizeSpeed": 0, "Scale": "Major Pentatonic", "TuneCorrection": 2}),
    # ---- doubling ----
    P("Slapback Double", ["double"], {"OutputGain": -0.5, "Voice1Pan": -0.2, "Voice2Delay": 90, "Voice2Pan": 0.6, "Voice2State": 1, "Voice2Volume": -7}),
    P("Dark Double", ["double"], {"OutputGain": -3, "Voice2Delay": 25, "Voice2Filter": 0.3, "Voice2Formant": -1, "Voice2Pan": -0.5, "Voice2State": 1, "Voice2Volume": -3}),
    P("Triple Wide Stack", ["double"], {"OutputGain": -2, "Voice1Volume": -2, "Voice2Delay": 15, "Voice2Pan": -1, "Voice2State": 1, "Voice2Volume": -4, "Voice3Delay": 28, "Voice3Formant": 0.3, "Voice3Pan": 1, "Voice3State": 1, "Voice3Volume": -4}),
    P("Haas Widener", ["double", "utility"], {"Voice1Pan": -1, "Voice2Delay": 18, "Voice2Filter": 0.55, "Voice2Pan": 1, "Voice2State": 1, "Voice2Volume": -2.5}),
    P("Chorus Double", ["double"], {"Lfo1Amount1": 40, "Lfo1Amount2": 10, "Lfo1Destination1": "Voice2Fine", "Lfo1Destination2": "Voice2Delay", "Lfo1FreeRate": 0.8, "Lfo1State": 1, "Lfo1SyncMode": "Free", "OutputGain": -2.5, "Voice1Pan": -0.5, "Voice2Delay": 12, "Voice2Pan": 0.5, "Voice2State": 1}),
    P("Octave Up Double", ["double"], {"OutputGain": -2, "Voice2Delay": 8, "Voice2Filter": 0.55, "Voice2Pan": 0.4, "Voice2Pitch": 12, "Voice2State": 1, "Voice2Volume": -8}),
    # ---- harmonies ----
    P("Thirds Below Minor", ["harmonize"], {"Key": "A", "OutputGain": -3.5, "QuantizeSpeed": 40, "Scale": "Natural Minor", "TuneCorrection": 6, "Voice1Pan": 0.1, "Voice2Pan": -0.35, "Voice2Pitch": -3, "Voice2State": 1, "Voice2Volume": -5}),
    P("Sixths Above Major", ["harmonize"], {"Key": "C", "OutputGain": -2, "Scale": "Major", "TuneCorrection": 6, "Voice2Pan": 0.4, "Voice2Pitch": 9, "Voice2State": 1, "Voice2Volume": -7}),
    P("Fourths Chant", ["harmonize"], {"OutputGain": -5, "Scale": "Chromatic", "Voice2Pan": -0.4, "Voice2Pitch": 5, "Voice2State": 1, "Voice2Volume": -5, "Voice3Pan": 0.4, "Voice3Pitch": -7, "Voice3State": 1, "Voice3Volume": -6}),
    P("Harmonic Minor Trio", ["harmonize"], {"Key": "D", "OutputGain": -4.5, "QuantizeSpeed": 30, "Scale": "Harmonic Minor", "TuneCorrection": 14, "Voice2Pan": -0.5, "Voice2Pitch": 4, "Voice2State": 1, "Voice2Volume": -6, "Voice3Pan": 0.5, "Voice3Pitch": 7, "Voice3State": 1, "Voice3Volume": -7}),
    P("Melodic Minor Choir D", ["harmonize"], {"Key": "D", "OutputGain": -5.5, "Scale": "Melodic Minor", "TuneCorrection": 30, "Voice2Pan": -0.6, "Voice2Pitch": 3, "Voice2State": 1, "Voice2Volume": -6, "Voice3Pan": 0.6, "Voice3Pitch": -5, "Voice3State": 1, "Voice3Volume": -6, "Voice4Filter": 0.4, "Voice4Pitch": -12, "Voice4State": 1, "Voice4Volume": -10}),
    P("Pentatonic Harmony G", ["harmonize"], {"Key": "G", "OutputGain": -3.5, "Scale": "Major Pentatonic", "TuneCorrection": 6, "Voice2Pan": 0.5, "Voice2Pitch": 5, "Voice2State": 1, "Voice2Volume": -5}),
    P("Barbershop Four", ["harmonize"], {"Key": "C", "OutputGain": -5.5, "Scale": "Major", "TuneCorrection": 30, "Voice2Pan": -0.6, "Voice2Pitch": 4, "Voice2State": 1, "Voice2Volume": -6, "Voice3Pan": 0.6, "Voice3Pitch": -3, "Voice3State": 1, "Voice3Volume": -6, "Voice4Pitch": -8, "Voice4State": 1, "Voice4Volume": -8}),
    P("Wide Fifths And Octaves", ["harmonize"], {"OutputGain": -5, "Voice2Pan": -0.8, "Voice2Pitch": 7, "Voice2State": 1, "Voice2Volume": -6, "Voice3Pan": 0.8, "Voice3Pitch": 12, "Voice3State": 1, "Voice3Volume": -10, "Voice4Pitch": -12, "Voice4State": 1, "Voice4Volume": -8}),
    P("Blues Harmony E", ["harmonize"], {"Key": "E", "OutputGain": -4, "Scale": "Minor Pentatonic", "TuneCorrection": 6, "Voice2Pan": -0.3, "Voice2Pitch": 3, "Voice2State": 1, "Voice2Volume": -4}),
    # ---- formant and character ----
    P("Helium", ["morph"], {"Voice1Formant": 9}),
    P("Monster", ["morph"], {"OutputGain": -2, "Voice1Filter": 0.35, "Voice1Formant": -10, "Voice1Pitch": -7}),
    P("Lighter Voice", ["morph"], {"Voice1Formant": 2.5, "Voice1Pitch": 4}),
    P("Thin Radio Voice", ["morph"], {"Voice1Filter": 0.75, "Voice1Formant": 1}),
    P("Formant Shift Down", ["morph"], {"Voice1Formant": -3}),
    P("Alien Chorus", ["morph", "double"], {"OutputGain": -2.5, "Voice1Formant": 7, "Voice1Pan": -0.4, "Voice2Delay": 10, "Voice2Formant": -7, "Voice2Pan": 0.4, "Voice2State": 1}),
    P("Formant Wobble", ["morph"], {"Lfo1Amount1": 60, "Lfo1Destination1": "Voice1Formant", "Lfo1FreeRate": 3, "Lfo1State": 1, "Lfo1SyncMode": "Free"}),
    # ---- utility ----
    P("Fifth Up", ["utility"], {"Voice1Pitch": 7}),
    P("Harmony Only Third", ["utility", "harmonize"], {"Scale": "Major", "TuneCorrection": 4, "Voice1State": 0, "Voice2Pitch": 4, "Voice2State": 1}),
    P("Sub Octave Blend", ["utility"], {"DryWet": 50, "OutputGain": -7, "Voice1Pitch": -12}),
    P("Low Cut Voice", ["utility"], {"Voice1Filter": 0.6}),
    # ---- sequenced motion ----
    P("Trance Gate Eighths", ["sequence"], {"SequencerAmount1": 100, "SequencerDestination1": "Voice1Volume", "SequencerMotionMode": "Sync", "SequencerState": 1, **seq(1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0), "SequencerStepsPerBeat": 6}),
    P("Octave Hopper", ["sequence"], {"OutputGain": -2.5, "SequencerAmount1": 100, "SequencerDestination1": "Voice1Pitch", "SequencerMotionMode": "Sync", "SequencerState": 1, **seq(0.5, 1, 0.5, 0), "SequencerStepsPerBeat": 5}),
    P("Formant Steps", ["sequence", "morph"], {"OutputGain": -0.5, "SequencerAmount1": 80, "SequencerDestination1": "Voice1Formant", "SequencerMotionMode": "Sync", "SequencerState": 1, **seq(0.5, 0.9, 0.2, 0.7), "SequencerStepsPerBeat": 6}),
    P("Filter Step Sweep", ["sequence"], {"SequencerAmount1": 100, "SequencerDestination1": "Voice1Filter", "SequencerMotionMode": "Sync", "SequencerState": 1, **seq(0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8), "SequencerStepsPerBeat": 6}),
    P("Random Pan Scatter", ["sequence", "double"], {"OutputGain": -2.5, "SequencerAmount1": 100, "SequencerDestination1": "Voice1Pan", "SequencerMotionMode": "Sync", "SequencerRandomness": 80, "SequencerState": 1, **seq(0.2, 0.8, 0.4, 0.6), "SequencerStepsPerBeat": 8, "Voice2Delay": 20, "Voice2State": 1, "Voice2Volume": -6}),
    P("Harmony Step Climb", ["sequence", "harmonize"], {"Key": "A", "OutputGain": -4, "Scale": "Natural Minor", "SequencerAmount1": 100, "SequencerDestination1": "Voice2Pitch", "SequencerMotionMode": "Sync", "SequencerState": 1, **seq(0.5, 0.6, 0.7, 0.8), "SequencerStepsPerBeat": 5, "TuneCorrection": 6, "Voice2Pan": -0.4, "Voice2State": 1, "Voice2Volume": -4}),
    P("Beat Echo Motion", ["sequence", "double"], {"OutputGain": -4, "SequencerAmount1": 100, "SequencerDestination1": "Voice2Delay", "SequencerMotionMode": "Beat", "SequencerState": 1, **seq(0.2, 0.9, 0.5, 1), "SequencerStepsPerBeat": 5, "Voice2Pan": 0.7, "Voice2State": 1, "Voice2Volume": -5}),
    # ---- played from MIDI ----
    P("MIDI Arp Down Eighths", ["midi", "sequence"], {"ArpGate": 50, "ArpPlayMode": "Down", "ArpState": 1, "ArpSyncMode": "Sync", "ArpSyncRate": "1/8", "MidiPolyMode": "Poly", "MidiRelease": 80, "OutputGain": -7.5}),
    P("MIDI Random Arp", ["midi", "sequence"], {"ArpGate": 80, "ArpOctaveRange": 2, "ArpPlayMode": "Random", "ArpState": 1, "ArpSyncMode": "Sync", "ArpSyncRate": "1/8", "MidiAttack": 3, "MidiPolyMode": "Poly", "OutputGain": -6.5, "Voice1Volume": -4}),
    P("MIDI Trance Arp", ["midi", "sequence"], {"ArpGate": 90, "ArpOctaveRange": 1, "ArpPlayMode": "Trance 3", "ArpState": 1, "ArpSyncMode": "Sync", "ArpSyncRate": "1/16", "MidiPolyMode": "Poly", "MidiStereo": 45, "OutputGain": -7.5}),
    P("MIDI Chord Pad", ["midi"], {"MidiAttack": 800, "MidiFilter": 0.4, "MidiPolyMode": "Poly", "MidiRelease": 1500, "MidiStereo": 90, "OutputGain": -7.5, "Voice1Volume": -6}),
    P("MIDI Pluck", ["midi"], {"MidiAttack": 2, "MidiDecay": 150, "MidiPolyMode": "Poly", "MidiRelease": 100, "MidiSustain": 0.15, "OutputGain": -8, "Voice1Volume": -6}),
    P("MIDI Low Choir", ["midi", "morph"], {"MidiAttack": 100, "MidiFilter": 0.38, "MidiFormant": -5, "MidiPolyMode": "Poly", "OutputGain": -9.5}),
    P("MIDI Mono Bass", ["midi"], {"MidiFilter": 0.3, "MidiFormant": -4, "MidiGlide": 60, "MidiPolyMode": "Mono", "OutputGain": -5, "Voice1Volume": -10}),
    P("MIDI Wide Harmony", ["midi", "double"], {"MidiDelay": 20, "MidiPolyMode": "Poly", "MidiStereo": 120, "OutputGain": -11.5, "Voice1State": 0}),
    # ---- MPE ----
    P("MPE Pressure Filter", ["mpe"], {"MidiFilter": 0.2, "MidiPolyMode": "Poly", "OutputGain": -10.5, "PressureAmount1": 100, "PressureDestination1": "MidiFilter"}),
    P("MPE Slide Pan", ["mpe"], {"MidiPolyMode": "Poly", "OutputGain": -12, "SlideAmount1": 100, "SlideDestination1": "MidiPan", "Voice1Volume": -8}),
    P("MPE Expressive Choir", ["mpe", "harmonize"], {"MidiAttack": 200, "MidiPolyMode": "Poly", "MidiStereo": 70, "OutputGain": -10, "PressureAmount1": 100, "PressureDestination1": "MidiVolume", "SlideAmount1": -60, "SlideDestination1": "MidiFormant"}),
    P("MPE Pressure Vibrato", ["mpe"], {"Lfo1Amount1": 0, "Lfo1Destination1": "MidiFine", "Lfo1FreeRate": 5.5, "Lfo1State": 1, "Lfo1SyncMode": "Free", "MidiPolyMode": "Poly", "OutputGain": -12, "PressureAmount1": 100, "PressureDestination1": "Lfo1Amount1"}),
    P("MPE Slide Stereo", ["mpe"], {"MidiPolyMode": "Poly", "OutputGain": -12.5, "PressureAmount1": 60, "PressureDestination1": "MidiVolume", "SlideAmount1": 100, "SlideDestination1": "MidiStereo", "Voice1State": 0}),
    P("MPE Breath Swell", ["mpe", "midi"], {"MidiAttack": 300, "MidiPolyMode": "Poly", "OutputGain": -7.5, "PressureAmount1": 100, "PressureAmount2": 50, "PressureCurve": 0.5, "PressureDestination1": "MidiVolume", "PressureDestination2": "MidiFilter", "Voice1Volume": -12}),
    # ---- a showcase of several sections at once, filed under no one category ----
    P("Showcase Stack", [], {"Key": "A", "Lfo1Amount1": 25, "Lfo1Destination1": "Voice3Pan", "Lfo1FreeRate": 0.5, "Lfo1State": 1, "Lfo1SyncMode": "Free", "OutputGain": -5.5, "Scale": "Natural Minor", "TuneCorrection": 30, "Voice2Delay": 14, "Voice2Pan": -0.7, "Voice2Pitch": 3, "Voice2State": 1, "Voice2Volume": -6, "Voice3Formant": -2, "Voice3Pitch": -5, "Voice3State": 1, "Voice3Volume": -7, "Voice4Formant": 3, "Voice4Pitch": 12, "Voice4State": 1, "Voice4Volume": -14}),
]


# Parameters whose host position lies on a 0.001 grid of a curved normalised range: (minimum,
# maximum, curve, default). A value off that grid would be moved when the preset loads; the
# grid point of the default stands for the exact default.
CURVED = {"QuantizeSpeed": (0, 200, "cube", 20), "ArpFreeRate": (20, 4000, "cube", 250), "MidiGlide": (0, 1000, "cube", 0),
          "MidiAttack": (2, 4000, "cube", 10), "MidiDecay": (2, 4000, "cube", 100), "MidiRelease": (2, 4000, "cube", 20),
          "MidiDelay": (0, 200, "cube", 0), "Lfo1FreeRate": (0.015625, 40, "cube", 1), "Lfo2FreeRate": (0.015625, 40, "cube", 1),
          "MidiVolume": (-60, 0, "square", 0)}
for _v in range(1, 5):
    CURVED["Voice%dDelay" % _v] = (0, 200, "cube", 0)
    CURVED["Voice%dVolume" % _v] = (-60, 0, "square", 0)


def f32(x):
    return struct.unpack("f", struct.pack("f", float(x)))[0]


def grid_position(low, high, curve, value):
    span = f32(high - low)
    position = f32(min(max(f32(value), low), high) - low) / span
    position = f32(position ** (1.0 / 3.0)) if curve == "cube" else f32(position * position)
    return f32(round(position / 0.001) * 0.001)


def on_grid(key, value):
    """The value the plug-in keeps for a curved parameter: its position rounded to the grid."""
    if key not in CURVED:
        return value
    low, high, curve, default = CURVED[key]
    position = grid_position(low, high, curve, value)
    if position == grid_position(low, high, curve, default):
        return default
    span = f32(high - low)
    shaped = f32(position ** 3) if curve == "cube" else f32(position ** 0.5)
    return f32(f32(shaped * span) + low)


def number(value):
    """A value as the plug-in writes it: narrowed to a 32-bit float, six significant digits."""
    narrowed = struct.unpack("f", struct.pack("f", float(value)))[0]
    return "%.6g" % narrowed


def preset_text(categories, values):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", '<plist version="1.0">', "  <dict>"]
    if categories:
        lines += ["    <key>Categories</key>", "    <array>"]
        lines += ["      <string>%s</string>" % c.lower() for c in categories]
        lines += ["    </array>"]
    for key in sorted(values):
        value = values[key]
        lines.append("    <key>%s</key>" % key)
        if isinstance(value, str):
            lines.append("    <string>%s</string>" % value.replace("&", "&amp;").replace("<", "&lt;"))
        else:
            lines.append("    <real>%s</real>" % number(on_grid(key, value)))
    lines += ["  </dict>", "</plist>", ""]
    return "\r\n".join(lines).encode("utf-8")


def main():
    folder = pathlib.Path(__file__).resolve().parent.parent / "resources" / "presets"
    check = "--check" in sys.argv[1:]
    names = [name for name, _, _ in PRESETS]
    if len(set(n.upper() for n in names)) != len(names):
        sys.exit("two presets share a name")
    for name, categories, _ in PRESETS:
        unknown = [c for c in categories if c not in CATEGORIES]
        if unknown:
            sys.exit("%s: unknown categories %s" % (name, unknown))

    differing = []
    for name, categories, values in PRESETS:
        path = folder / (name + ".ptprs")
        text = preset_text(categories, values)
        if path.is_file() and path.read_bytes() == text:
            continue
        differing.append(path.name)
        if not check:
            path.write_bytes(text)
    stray = sorted(p.name for p in folder.glob("*.ptprs") if p.stem not in names)
    for name in stray:
        differing.append(name + " (not in the table)")
        if not check:
            (folder / name).unlink()
    for name in differing:
        print(("differs: " if check else "wrote: ") + name)
    return 1 if check and differing else 0


if __name__ == "__main__":
    sys.exit(main())
