#!/usr/bin/env python3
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


PRESETS = [
    # ---- shipped since the first release ----
    P("Chipmunk", ["morph"], {"Voice1Formant": 5, "Voice1Pitch": 7}),
    P("Deep Voice", ["morph"], {"Voice1Formant": -4, "Voice1Pitch": -5}),
    P("Dry Bypass", ["utility"], {"DryWet": 0}),
    P("Fixed Drone Fifth", ["harmonize", "utility"], {"TuneCorrection": 12, "Voice2Note": "C3", "Voice2PitchShiftingMode": "Flatten", "Voice2State": 1, "Voice2Volume": -12, "Voice3Note": "G3", "Voice3PitchShiftingMode": "Flatten", "Voice3State": 1, "Voice3Volume": -14}),
    P("Formant Shift Up", ["morph"], {"Voice1Formant": 3}),
    P("Gated Stutter", ["sequence", "utility"], {"SequencerAmount1": 100, "SequencerDestination1": "DryWet", "SequencerMotionMode": "Sync", "SequencerState": 1, **seq(1, 0, 1, 0, 1, 1, 0, 1), "SequencerStepsPerBeat": 8}),
    P("Giant", ["morph"], {"Voice1Filter": 0.4, "Voice1Formant": -6, "Voice1Pitch": -12}),
    P("Gospel Stack", ["harmonize"], {"OutputGain": -3, "QuantizeSpeed": 50, "Scale": "Major", "TuneCorrection": 30, "Voice2Delay": 7, "Voice2Pan": -0.5, "Voice2Pitch": 4, "Voice2State": 1, "Voice2Volume": -6, "Voice3Delay": 11, "Voice3Pan": 0.5, "Voice3Pitch": 7, "Voice3State": 1, "Voice3Volume": -7, "Voice4Filter": 0.42, "Voice4Pitch": -12, "Voice4State": 1, "Voice4Volume": -9}),
    P("Hard Tune", ["tune"], {"QuantizeSpeed": 0, "Scale": "Chromatic", "TuneCorrection": 2}),
    P("Low Latency Tune", ["utility", "tune"], {"QuantizeSpeed": 20, "RealTime": 1, "Scale": "Chromatic", "TuneCorrection": 2}),
    P("MIDI Arp Up", ["midi", "sequence"], {"ArpGate": 70, "ArpOctaveRange": 1, "ArpPlayMode": "Up", "ArpState": 1, "ArpSyncMode": "Sync", "ArpSyncRate": "1/16", "MidiAttack": 5, "MidiPolyMode": "Poly", "MidiRelease": 60}),
    P("MIDI Choir", ["midi", "harmonize"], {"MidiAttack": 60, "MidiPolyMode": "Poly", "MidiRelease": 400, "MidiStereo": 60, "MidiVolume": -4, "TuneCorrection": 1, "Voice1Volume": -2}),
    P("Minor Key Tune", ["tune"], {"Key": "A", "QuantizeSpeed": 35, "Scale": "Natural Minor", "TuneCorrection": 2}),
    P("Minor Sixths Below", ["harmonize"], {"Key": "A", "QuantizeSpeed": 45, "Scale": "Natural Minor", "TuneCorrection": 6, "Voice2Pan": -0.3, "Voice2Pitch": -4, "Voice2State": 1, "Voice2Volume": -5}),
    P("Mono Lead Glide", ["midi"], {"MidiAttack": 15, "MidiGlide": 120, "MidiPolyMode": "Mono", "MidiRelease": 120, "Voice1State": 0}),
    P("Natural Tune", ["tune"], {"Key": "C", "QuantizeSpeed": 60, "Scale": "Major", "TuneCorrection": 2}),
    P("Octave Double", ["double", "harmonize"], {"Voice2Delay": 6, "Voice2Filter": 0.4, "Voice2Pitch": -12, "Voice2State": 1, "Voice2Volume": -9}),
    P("Octave Down", ["utility"], {"Voice1Pitch": -12}),
    P("Octave Up", ["utility"], {"Voice1Pitch": 12}),
    P("Pan Sequence", ["sequence", "double"], {"SequencerAmount1": 90, "SequencerDestination1": "Voice2Pan", "SequencerMotionMode": "Sync", "SequencerState": 1, **seq(0.1, 0.9, 0.1, 0.9, 0.3, 0.7, 0.3, 0.7), "SequencerStepsPerBeat": 8, "Voice2Delay": 12, "Voice2State": 1, "Voice2Volume": -4}),
    P("Pentatonic Glide", ["tune"], {"Key": "G", "QuantizeSpeed": 120, "Scale": "Major Pentatonic", "TuneCorrection": 2}),
    P("Power Fifths", ["harmonize"], {"Scale": "Chromatic", "Voice2Pan": 0.3, "Voice2Pitch": 7, "Voice2State": 1, "Voice2Volume": -6, "Voice3Pan": -0.3, "Voice3Pitch": -5, "Voice3State": 1, "Voice3Volume": -7}),
    P("Pressure Swell", ["mpe", "midi"], {"MidiAttack": 120, "MidiPolyMode": "Poly", "MidiRelease": 500, "PressureAmount1": 100, "PressureDestination1": "MidiVolume"}),
    P("Quad Stack", ["double"], {"OutputGain": -3, "Voice1Pan": -0.8, "Voice1Volume": -4, "Voice2Delay": 13, "Voice2Pan": 0.8, "Voice2State": 1, "Voice2Volume": -6, "Voice3Delay": 22, "Voice3Formant": -0.5, "Voice3Pan": -0.35, "Voice3State": 1, "Voice3Volume": -8, "Voice4Delay": 31, "Voice4Formant": 0.5, "Voice4Pan": 0.35, "Voice4State": 1, "Voice4Volume": -8}),
    P("Robot Monotone", ["tune", "morph"], {"QuantizeSpeed": 0, "Scale": "Chromatic", "TuneCorrection": 2, "Voice1Note": "A3", "Voice1PitchShiftingMode": "Flatten"}),
    P("Slide Formant", ["mpe"], {"MidiPolyMode": "Poly", "PressureAmount1": 80, "PressureDestination1": "MidiVolume", "SlideAmount1": 60, "SlideDestination1": "MidiFormant"}),
    P("Stepping Harmony", ["sequence", "harmonize"], {"QuantizeSpeed": 30, "Scale": "Major", "SequencerAmount1": 60, "SequencerDestination1": "Voice2Pitch", "SequencerMotionMode": "Sync", "SequencerState": 1, **seq(0.5, 0.7, 0.9, 0.7, 0.5, 0.3, 0.1, 0.3), "SequencerStepsPerBeat": 8, "TuneCorrection": 6, "Voice2Pan": 0.3, "Voice2Pitch": 4, "Voice2State": 1, "Voice2Volume": -5}),
    P("Thirds Above", ["harmonize"], {"QuantizeSpeed": 40, "Scale": "Major", "TuneCorrection": 6, "Voice1Pan": -0.15, "Voice2Pan": 0.35, "Voice2Pitch": 4, "Voice2State": 1, "Voice2Volume": -5}),
    P("Thirds And Fifths", ["harmonize"], {"QuantizeSpeed": 40, "Scale": "Major", "TuneCorrection": 14, "Voice2Pan": -0.45, "Voice2Pitch": 4, "Voice2State": 1, "Voice2Volume": -6, "Voice3Pan": 0.45, "Voice3Pitch": 7, "Voice3State": 1, "Voice3Volume": -7}),
    P("Tight Double", ["double"], {"Voice1Pan": -0.3, "Voice2Delay": 9, "Voice2Pan": 0.3, "Voice2State": 1, "Voice2Volume": -4}),
    P("Velocity Colour", ["mpe", "midi"], {"KeyboardAmount1": 40, "KeyboardDestination1": "MidiPan", "MidiPolyMode": "Poly", "NoteOnVelocityAmount1": 50, "NoteOnVelocityDestination1": "MidiFilter"}),
    P("Vibrato Voice", ["morph", "tune"], {"Lfo1Amount1": 35, "Lfo1Destination1": "Voice1Fine", "Lfo1FreeRate": 5.5, "Lfo1Smooth": 20, "Lfo1State": 1, "Lfo1SyncMode": "Free"}),
    P("Wide Double", ["double"], {"Voice1Pan": -0.7, "Voice1Stereo": -40, "Voice2Delay": 21, "Voice2Formant": 0.4, "Voice2Pan": 0.7, "Voice2State": 1, "Voice2Stereo": 40, "Voice2Volume": -3}),
]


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
            lines.append("    <real>%s</real>" % number(value))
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
