// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** The pitch engine's parameter slots, by name.

    DK_PITCH_SLOTS is the one list of slots, in index order: each row names a slot (its
    id, as hosts and preset files know it), its position among the host parameters (1..189;
    0 for a display-only slot), its kind of range, its default and how many display values
    it carries. PitchParameterList builds its table from the rows and PitchSlot below is
    the same list as names, so an index can never drift from its id.

    The per-voice helpers compute a slot from the first voice's (or LFO's, or step's) slot
    and a number; the strides are checked against the list here at compile time. */

// clang-format off
#define DK_PITCH_SLOTS(X) \
    X (DryWet,                      109, percent,                100,  1) \
    X (OutputGain,                  108, outputGain,               0,  1) \
    X (RealTime,                    110, onOff,                    0,  0) \
    X (ModWheelDestination1,          2, midiSourceDestination,    0,  0) \
    X (ModWheelAmount1,               1, amount,                   0,  0) \
    X (ModWheelDestination2,          4, midiSourceDestination,    0,  0) \
    X (ModWheelAmount2,               3, amount,                   0,  0) \
    X (PressureDestination1,          6, midiSourceDestination,    0,  0) \
    X (PressureAmount1,               5, amount,                   0,  0) \
    X (PressureDestination2,          8, midiSourceDestination,    0,  0) \
    X (PressureAmount2,               7, amount,                   0,  0) \
    X (SlideDestination1,            10, midiSourceDestination,    0,  0) \
    X (SlideAmount1,                  9, amount,                   0,  0) \
    X (SlideDestination2,            12, midiSourceDestination,    0,  0) \
    X (SlideAmount2,                 11, amount,                   0,  0) \
    X (NoteOnVelocityDestination1,   14, midiSourceDestination,    0,  0) \
    X (NoteOnVelocityAmount1,        13, amount,                   0,  0) \
    X (NoteOnVelocityDestination2,   16, midiSourceDestination,    0,  0) \
    X (NoteOnVelocityAmount2,        15, amount,                   0,  0) \
    X (NoteOffVelocityDestination1,  18, midiSourceDestination,    0,  0) \
    X (NoteOffVelocityAmount1,       17, amount,                   0,  0) \
    X (NoteOffVelocityDestination2,  20, midiSourceDestination,    0,  0) \
    X (NoteOffVelocityAmount2,       19, amount,                   0,  0) \
    X (KeyboardDestination1,         22, midiSourceDestination,    0,  0) \
    X (KeyboardAmount1,              21, amount,                   0,  0) \
    X (KeyboardDestination2,         24, midiSourceDestination,    0,  0) \
    X (KeyboardAmount2,              23, amount,                   0,  0) \
    X (DispatchDestination1,         26, midiSourceDestination,    9,  0) \
    X (DispatchAmount1,              25, amount,                 100,  0) \
    X (DispatchDestination2,         28, midiSourceDestination,    0,  0) \
    X (DispatchAmount2,              27, amount,                   0,  0) \
    X (ModWheelCurve,                29, curve,                    0,  0) \
    X (PressureCurve,                30, curve,                    0,  0) \
    X (SlideCurve,                   31, curve,                    0,  0) \
    X (SlideMode,                    32, slideMode,                1,  0) \
    X (NoteOnVelocityCurve,          33, curve,                    0,  0) \
    X (NoteOffVelocityCurve,         34, curve,                    0,  0) \
    X (KeyboardCurve,                35, curve,                    0,  0) \
    X (DispatchCurve,                36, curve,                    0,  0) \
    X (DispatchMode,                 37, dispatchMode,             0,  0) \
    X (ModWheelFeedback,              0, display,                  0,  1) \
    X (PressureFeedback,              0, display,                  0, 11) \
    X (SlideFeedback,                 0, display,                  0, 11) \
    X (NoteOnVelocityFeedback,        0, display,                  0, 11) \
    X (NoteOffVelocityFeedback,       0, display,                  0, 11) \
    X (KeyboardFeedback,              0, display,                  0, 11) \
    X (DispatchFeedback,              0, display,                  0, 11) \
    X (Scale,                        38, scale,                    1,  0) \
    X (Key,                          39, key,                      0,  0) \
    X (TuneCorrection,               40, tuneCorrection,           0,  0) \
    X (QuantizeSpeed,                41, quantizeSpeed,           20,  1) \
    X (ArpState,                     82, onOff,                    0,  0) \
    X (ArpSyncMode,                  84, arpSyncMode,              0,  0) \
    X (ArpSyncRate,                  86, arpSyncRate,              3,  0) \
    X (ArpFreeRate,                  85, arpFreeRate,            250,  0) \
    X (ArpGroove,                    90, arpGroove,               50,  0) \
    X (ArpChance,                    91, percent,                100,  0) \
    X (ArpPlayMode,                  83, arpPlayMode,              0,  0) \
    X (ArpReverse,                   92, onOff,                    0,  0) \
    X (ArpForwardBackward,           93, onOff,                    0,  0) \
    X (ArpChordMode,                 94, onOff,                    0,  0) \
    X (ArpGate,                      88, arpGate,                100,  0) \
    X (ArpOctaveRange,               87, arpOctaveRange,           0,  0) \
    X (ArpRepeat,                    89, arpRepeat,                1,  0) \
    X (MidiLEDs,                      0, display,                  0,  8) \
    X (MidiMeter,                     0, display,                  0,  1) \
    X (MidiPolyMode,                 95, polyMode,                 1,  0) \
    X (MidiFormant,                  97, formant,                  0,  1) \
    X (MidiStereo,                   98, stereo,                   0,  1) \
    X (MidiPan,                     100, pan,                      0,  1) \
    X (MidiVolume,                   99, volume,                   0,  1) \
    X (MidiFilter,                  101, filter,                0.5f,  1) \
    X (MidiDelay,                   102, delay,                    0,  1) \
    X (MidiGlide,                    96, glide,                    0,  1) \
    X (MidiAttack,                  103, envelopeTime,            10,  1) \
    X (MidiDecay,                   104, envelopeTime,           100,  1) \
    X (MidiSustain,                 105, sustain,                  1,  1) \
    X (MidiRelease,                 106, envelopeTime,            20,  1) \
    X (MidiVelocity,                107, velocity,                 0,  0) \
    X (Voice1State,                  42, onOff,                    1,  0) \
    X (Voice1Meter,                   0, display,                  0,  1) \
    X (Voice1PitchShiftingMode,      43, pitchShiftingMode,        0,  0) \
    X (Voice1Pitch,                  44, pitch,                    0,  1) \
    X (Voice1Note,                   45, note,                    60,  1) \
    X (Voice1Formant,                46, formant,                  0,  1) \
    X (Voice1Stereo,                 47, stereo,                   0,  1) \
    X (Voice1Pan,                    49, pan,                      0,  1) \
    X (Voice1Volume,                 48, volume,                   0,  1) \
    X (Voice1Filter,                 50, filter,                0.5f,  1) \
    X (Voice1Delay,                  51, delay,                    0,  1) \
    X (Voice2State,                  52, onOff,                    0,  0) \
    X (Voice2Meter,                   0, display,                  0,  1) \
    X (Voice2PitchShiftingMode,      53, pitchShiftingMode,        0,  0) \
    X (Voice2Pitch,                  54, pitch,                    0,  1) \
    X (Voice2Note,                   55, note,                    60,  1) \
    X (Voice2Formant,                56, formant,                  0,  1) \
    X (Voice2Stereo,                 57, stereo,                   0,  1) \
    X (Voice2Pan,                    59, pan,                      0,  1) \
    X (Voice2Volume,                 58, volume,                   0,  1) \
    X (Voice2Filter,                 60, filter,                0.5f,  1) \
    X (Voice2Delay,                  61, delay,                    0,  1) \
    X (Voice3State,                  62, onOff,                    0,  0) \
    X (Voice3Meter,                   0, display,                  0,  1) \
    X (Voice3PitchShiftingMode,      63, pitchShiftingMode,        0,  0) \
    X (Voice3Pitch,                  64, pitch,                    0,  1) \
    X (Voice3Note,                   65, note,                    60,  1) \
    X (Voice3Formant,                66, formant,                  0,  1) \
    X (Voice3Stereo,                 67, stereo,                   0,  1) \
    X (Voice3Pan,                    69, pan,                      0,  1) \
    X (Voice3Volume,                 68, volume,                   0,  1) \
    X (Voice3Filter,                 70, filter,                0.5f,  1) \
    X (Voice3Delay,                  71, delay,                    0,  1) \
    X (Voice4State,                  72, onOff,                    0,  0) \
    X (Voice4Meter,                   0, display,                  0,  1) \
    X (Voice4PitchShiftingMode,      73, pitchShiftingMode,        0,  0) \
    X (Voice4Pitch,                  74, pitch,                    0,  1) \
    X (Voice4Note,                   75, note,                    60,  1) \
    X (Voice4Formant,                76, formant,                  0,  1) \
    X (Voice4Stereo,                 77, stereo,                   0,  1) \
    X (Voice4Pan,                    79, pan,                      0,  1) \
    X (Voice4Volume,                 78, volume,                   0,  1) \
    X (Voice4Filter,                 80, filter,                0.5f,  1) \
    X (Voice4Delay,                  81, delay,                    0,  1) \
    X (Lfo1State,                   111, onOff,                    0,  0) \
    X (Lfo1SyncMode,                112, lfoSyncMode,              0,  0) \
    X (Lfo1NoTriplets,              113, onOff,                    0,  0) \
    X (Lfo1Retrigger,               114, onOff,                    0,  0) \
    X (Lfo1SyncRate,                115, lfoSyncRate,              8,  1) \
    X (Lfo1TimeOffset,              116, timeOffset,               0,  1) \
    X (Lfo1FreeRate,                117, lfoFreeRate,              1,  1) \
    X (Lfo1Waveform,                120, waveform,                 0,  0) \
    X (Lfo1TimeShape,               118, timeShape,                0,  1) \
    X (Lfo1Smooth,                  119, lfoSmooth,                0,  1) \
    X (Lfo1Meter,                     0, display,                  0,  1) \
    X (Lfo1Destination1,            122, lfo1Destination,          0,  0) \
    X (Lfo1Amount1,                 121, amount,                   0,  1) \
    X (Lfo1Destination2,            124, lfo1Destination,          0,  0) \
    X (Lfo1Amount2,                 123, amount,                   0,  1) \
    X (Lfo2State,                   125, onOff,                    0,  0) \
    X (Lfo2SyncMode,                126, lfoSyncMode,              0,  0) \
    X (Lfo2NoTriplets,              127, onOff,                    0,  0) \
    X (Lfo2Retrigger,               128, onOff,                    0,  0) \
    X (Lfo2SyncRate,                129, lfoSyncRate,              8,  1) \
    X (Lfo2TimeOffset,              130, timeOffset,               0,  1) \
    X (Lfo2FreeRate,                131, lfoFreeRate,              1,  1) \
    X (Lfo2Waveform,                134, waveform,                 0,  0) \
    X (Lfo2TimeShape,               132, timeShape,                0,  1) \
    X (Lfo2Smooth,                  133, lfoSmooth,                0,  1) \
    X (Lfo2Meter,                     0, display,                  0,  1) \
    X (Lfo2Destination1,            136, lfo2Destination,          0,  0) \
    X (Lfo2Amount1,                 135, amount,                   0,  1) \
    X (Lfo2Destination2,            138, lfo2Destination,          0,  0) \
    X (Lfo2Amount2,                 137, amount,                   0,  1) \
    X (EnvelopeState,               139, onOff,                    0,  0) \
    X (EnvelopeMeter,                 0, display,                  0,  1) \
    X (EnvelopeGain,                140, envelopeGain,             0,  1) \
    X (EnvelopeAttack,              141, envelopeAttack,          20,  1) \
    X (EnvelopeRelease,             142, envelopeRelease,        200,  1) \
    X (EnvelopeDestination1,        144, envelopeDestination,      0,  0) \
    X (EnvelopeAmount1,             143, amount,                   0,  1) \
    X (EnvelopeDestination2,        146, envelopeDestination,      0,  0) \
    X (EnvelopeAmount2,             145, amount,                   0,  1) \
    X (SequencerState,              147, onOff,                    0,  0) \
    X (SequencerLength,             148, sequencerLength,          8,  0) \
    X (SequencerMotionMode,         149, motionMode,               0,  0) \
    X (SequencerLoopMode,           150, onOff,                    1,  0) \
    X (SequencerGridSnap,           151, onOff,                    0,  0) \
    X (SequencerReset,                0, display,                  0,  1) \
    X (SequencerStepsPerBeat,       153, stepsPerBeat,             5,  0) \
    X (SequencerRandomness,         152, randomness,               0,  0) \
    X (SequencerStep01Curve,        159, stepCurve,                0,  0) \
    X (SequencerStep01Value,        158, stepValue,             0.5f,  0) \
    X (SequencerStep02Curve,        161, stepCurve,                0,  0) \
    X (SequencerStep02Value,        160, stepValue,             0.5f,  0) \
    X (SequencerStep03Curve,        163, stepCurve,                0,  0) \
    X (SequencerStep03Value,        162, stepValue,             0.5f,  0) \
    X (SequencerStep04Curve,        165, stepCurve,                0,  0) \
    X (SequencerStep04Value,        164, stepValue,             0.5f,  0) \
    X (SequencerStep05Curve,        167, stepCurve,                0,  0) \
    X (SequencerStep05Value,        166, stepValue,             0.5f,  0) \
    X (SequencerStep06Curve,        169, stepCurve,                0,  0) \
    X (SequencerStep06Value,        168, stepValue,             0.5f,  0) \
    X (SequencerStep07Curve,        171, stepCurve,                0,  0) \
    X (SequencerStep07Value,        170, stepValue,             0.5f,  0) \
    X (SequencerStep08Curve,        173, stepCurve,                0,  0) \
    X (SequencerStep08Value,        172, stepValue,             0.5f,  0) \
    X (SequencerStep09Curve,        175, stepCurve,                0,  0) \
    X (SequencerStep09Value,        174, stepValue,             0.5f,  0) \
    X (SequencerStep10Curve,        177, stepCurve,                0,  0) \
    X (SequencerStep10Value,        176, stepValue,             0.5f,  0) \
    X (SequencerStep11Curve,        179, stepCurve,                0,  0) \
    X (SequencerStep11Value,        178, stepValue,             0.5f,  0) \
    X (SequencerStep12Curve,        181, stepCurve,                0,  0) \
    X (SequencerStep12Value,        180, stepValue,             0.5f,  0) \
    X (SequencerStep13Curve,        183, stepCurve,                0,  0) \
    X (SequencerStep13Value,        182, stepValue,             0.5f,  0) \
    X (SequencerStep14Curve,        185, stepCurve,                0,  0) \
    X (SequencerStep14Value,        184, stepValue,             0.5f,  0) \
    X (SequencerStep15Curve,        187, stepCurve,                0,  0) \
    X (SequencerStep15Value,        186, stepValue,             0.5f,  0) \
    X (SequencerStep16Curve,        189, stepCurve,                0,  0) \
    X (SequencerStep16Value,        188, stepValue,             0.5f,  0) \
    X (SequencerDestination1,       155, sequencerDestination,     0,  0) \
    X (SequencerAmount1,            154, amount,                   0,  0) \
    X (SequencerDestination2,       157, sequencerDestination,     0,  0) \
    X (SequencerAmount2,            156, amount,                   0,  0) \
    X (SequencerFeedback,             0, display,                  0,  2)
// clang-format on

enum class PitchSlot : int
{
// Each row becomes one enumerator in row order, so the enumerators take 0, 1, 2 and so on: DryWet
// is 0, OutputGain 1, Voice1State 79 and SequencerFeedback, the last row, 206. Only the id column
// is used. The host position in the second column plays no part in the value, so ModWheelAmount1
// (host position 1) is slot 4, one after ModWheelDestination1 at slot 3.
#define DK_PITCH_SLOT_NAME(id, order, kind, defaultValue, displayValues) id,
    // The enumerators' order is the rows' order, so moving a row in DK_PITCH_SLOTS renumbers every
    // slot after it.
    DK_PITCH_SLOTS (DK_PITCH_SLOT_NAME)
#undef DK_PITCH_SLOT_NAME
};

namespace PitchSlots
{
// Every row expands to +1, so "0 +1 +1 ..." sums to the row count, 207.
#define DK_PITCH_SLOT_COUNT(id, order, kind, defaultValue, displayValues) +1
// A row adds 1 only when its host position is nonzero. The 18 display-only rows (the feedback,
// meter, LED and reset slots, all with position 0) add nothing, which leaves 189.
#define DK_PITCH_SLOT_HOST_COUNT(id, order, kind, defaultValue, displayValues) +(order != 0 ? 1 : 0)
// Both counts are constant expressions, so they can size arrays and be checked by the
// static_assert below while compiling.
constexpr int numSlots = 0 DK_PITCH_SLOTS (DK_PITCH_SLOT_COUNT);
constexpr int numHostParameters = 0 DK_PITCH_SLOTS (DK_PITCH_SLOT_HOST_COUNT);
#undef DK_PITCH_SLOT_COUNT
#undef DK_PITCH_SLOT_HOST_COUNT

// Counts of the repeated groups in the list: the Voice1 to Voice4 blocks, Lfo1 and Lfo2, and the
// Step01 to Step16 pairs. They are literals, not counted from the rows, so adding a group to the
// list means changing the count here as well.
constexpr int numHarmonyVoices = 4;
constexpr int numLfos = 2;
constexpr int numSequencerSteps = 16;

/** The slot's index in the parameter list. */
constexpr int index (PitchSlot slot) noexcept
{
    // An enumerator's value is its row position, so the cast gives the slot's place in the
    // parameter list, not its host position. For example, index (PitchSlot::Scale) is 47, while
    // Scale's host position is 38.
    return static_cast<int> (slot);
}

// The reverse of index. Nothing checks the range: callers keep slotIndex within 0..numSlots - 1,
// since any other value gives a PitchSlot that names no row.
constexpr PitchSlot at (int slotIndex) noexcept
{
    return static_cast<PitchSlot> (slotIndex);
}

/** Harmony voice k's (0..3) copy of a Voice1 slot. */
constexpr int voiceStride = index (PitchSlot::Voice2State) - index (PitchSlot::Voice1State);

// voiceStride is 11, the rows from Voice1State through Voice1Delay. For example, harmonyVoice (2,
// PitchSlot::Voice1Pitch) is 82 + 2 * 11 = 104, the index of Voice3Pitch, and voice 0 returns the
// Voice1 slot's own index. voice is zero-based and is not checked. The result is a slot index, not
// a PitchSlot; at () turns it back into one. The stride counts slot rows, not host positions:
// Voice1Pan sits before Voice1Volume here even though its host position (49) follows Volume's
// (48).
constexpr int harmonyVoice (int voice, PitchSlot voice1Slot) noexcept
{
    return index (voice1Slot) + voiceStride * voice;
}

/** LFO k's (0 or 1) copy of an Lfo1 slot. */
constexpr int lfoStride = index (PitchSlot::Lfo2State) - index (PitchSlot::Lfo1State);

// lfoStride is 15, one LFO's rows from State to Amount2 with the display-only Meter included. For
// example, lfo (1, PitchSlot::Lfo1Waveform) is 130 + 15 = 145, Lfo2Waveform, and k = 0 gives the
// Lfo1 slot itself. k is not checked.
constexpr int lfo (int k, PitchSlot lfo1Slot) noexcept
{
    return index (lfo1Slot) + lfoStride * k;
}

/** Sequencer step s's (0..15) curve and value; each step's value follows its curve. */
constexpr int stepCurve (int step) noexcept
{
    // The step rows alternate curve and value, starting with SequencerStep01Curve at 170, so step
    // s's curve sits at 170 + 2 * s. The step number is zero-based, unlike the names' 01..16:
    // stepCurve (15), the sixteenth step, is 200, SequencerStep16Curve.
    return index (PitchSlot::SequencerStep01Curve) + 2 * step;
}

// Each value row comes straight after its curve row, so stepValue (15) is 201,
// SequencerStep16Value, even though the host positions put each value before its curve (158 before
// 159).
constexpr int stepValue (int step) noexcept
{
    return stepCurve (step) + 1;
}

/** The second slot of a modulation source's destination and amount pair: every source's
    Destination1, Amount1, Destination2, Amount2 lie in a row. */
constexpr int second (PitchSlot firstOfPair) noexcept
{
    // This holds for every source whose rows run Destination1, Amount1, Destination2, Amount2: the
    // MIDI sources, both LFOs, the envelope and the sequencer. For example, second
    // (PitchSlot::EnvelopeDestination1) is 158 + 2 = 160, EnvelopeDestination2, and an Amount1
    // slot gives its Amount2. A slot that is not the first of a pair gives an unrelated slot.
    return index (firstOfPair) + 2;
}

/** The MIDI performance sources' destination/amount pairs, four slots per source in the
    list's order (ModWheel, Pressure, Slide, NoteOnVelocity, NoteOffVelocity, Keyboard,
    Dispatch). */
constexpr int numMidiSources = 7;
// ModWheelDestination1 is slot 3 and PressureDestination1 is slot 7, so the stride is 4, one
// source's four rows. The curve, mode and feedback rows all come after the seventh source's pair,
// so they do not break the stride.
constexpr int midiSourceStride = index (PitchSlot::PressureDestination1) - index (PitchSlot::ModWheelDestination1);

// sourceInListOrder runs 0..6 and pair is 0 or 1, and neither is checked. For example,
// midiSourceDestination (5, 0) is 3 + 4 * 5 = 20 + 3 = 23, KeyboardDestination1, and (6, 1) is 3 +
// 4 * 6 + 2 = 29, DispatchDestination2.
constexpr int midiSourceDestination (int sourceInListOrder, int pair) noexcept
{
    return index (PitchSlot::ModWheelDestination1) + midiSourceStride * sourceInListOrder + 2 * pair;
}

// Each destination row is followed by its amount row, so midiSourceAmount (6, 1) is 29 + 1 = 30,
// DispatchAmount2.
constexpr int midiSourceAmount (int sourceInListOrder, int pair) noexcept
{
    return midiSourceDestination (sourceInListOrder, pair) + 1;
}

// The per-voice arithmetic holds only while the list keeps these shapes.
static_assert (numSlots == 207 && numHostParameters == 189);
// Each check ties a helper to the named row it must land on, so the arithmetic above is checked
// against the list while compiling. Voice4State and Voice4Delay bound the last voice's group, and
// Voice2Meter checks a display-only row inside one.
static_assert (harmonyVoice (3, PitchSlot::Voice1State) == index (PitchSlot::Voice4State));
static_assert (harmonyVoice (3, PitchSlot::Voice1Delay) == index (PitchSlot::Voice4Delay));
static_assert (harmonyVoice (1, PitchSlot::Voice1Meter) == index (PitchSlot::Voice2Meter));
// Amount2 is an LFO's last row. Waveform's row sits ahead of TimeShape and Smooth even though its
// host position (120) follows theirs, so this check is by slot, not by host order.
static_assert (lfo (1, PitchSlot::Lfo1Amount2) == index (PitchSlot::Lfo2Amount2));
static_assert (lfo (1, PitchSlot::Lfo1Waveform) == index (PitchSlot::Lfo2Waveform));
// The sixteenth step's curve and value at 200 and 201 confirm that the two-row step layout,
// counted from 170, reaches the end of the steps.
static_assert (stepCurve (15) == index (PitchSlot::SequencerStep16Curve));
static_assert (stepValue (15) == index (PitchSlot::SequencerStep16Value));
// Dispatch, the seventh source, and Keyboard, the sixth, check the stride of 4 against the far end
// of the MIDI sources' rows.
static_assert (midiSourceDestination (6, 1) == index (PitchSlot::DispatchDestination2));
static_assert (midiSourceAmount (6, 1) == index (PitchSlot::DispatchAmount2));
static_assert (midiSourceDestination (5, 0) == index (PitchSlot::KeyboardDestination1));
// These check second on sources outside the MIDI group, where each destination and amount pair
// follows that source's own settings rows.
static_assert (second (PitchSlot::Lfo2Destination1) == index (PitchSlot::Lfo2Destination2));
static_assert (second (PitchSlot::EnvelopeAmount1) == index (PitchSlot::EnvelopeAmount2));
static_assert (second (PitchSlot::SequencerDestination1) == index (PitchSlot::SequencerDestination2));
} // namespace PitchSlots
