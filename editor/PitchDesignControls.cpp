// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PitchDesign.h"

#include "core/params/PitchSlots.h"

namespace
{
using Labels = std::vector<std::string>;
using Extras = std::vector<int>;

// Which side of a control gets a tick mark; control() turns this into a pair of flags, left then
// right, so noTicks leaves both false and each other value sets exactly one.
enum Ticks
{
    noTicks,
    leftTick,
    rightTick
};

// A descriptor together with the numeric slot index it is filed under, so createControlDescriptors
// can key its map without looking the slot up again.
struct Entry
{
    Entry (PitchSlot slot, ControlDescriptor d) : index (PitchSlots::index (slot)), descriptor (std::move (d)) {}

    int index;
    ControlDescriptor descriptor;
};

// Builds a descriptor from a caption, a container type number, extra slot indices the control also
// binds, its labels and its tick side; the final argument is always passed empty.
ControlDescriptor control (std::string caption, int type, Extras extras = {}, Labels labels = {}, Ticks ticks = noTicks)
{
    return ControlDescriptor (std::move (caption), type, std::move (extras), std::move (labels),
                              { ticks == leftTick, ticks == rightTick }, {});
}

// Container type numbers of the builder that this design uses.
constexpr int slider = 0, knob = 2, waveformKnob = 3, onOff = 4, bitFlags = 6, simpleButton = 7, radio = 13,
              peakMeter = 14, led = 15, dropdown = 16, curveSequencer = 20, adsr = 24, simpleCurve = 28;

using S = PitchSlot;
using PitchSlots::at;
using PitchSlots::second;

/** A modulation source's two destination and amount pairs, captioned alike. */
void addDestinations (std::vector<Entry>& entries, PitchSlot destination1, PitchSlot amount1)
{
    // Each destination dropdown carries the right tick and the amount knob that follows it carries
    // the left tick.
    entries.push_back ({ destination1, control ("DESTINATION", dropdown, {}, {}, rightTick) });
    entries.push_back ({ amount1, control ("AMOUNT", knob, {}, {}, leftTick) });
    // The second pair is found from the first slots through second(), so callers name only
    // destination 1 and amount 1.
    entries.push_back ({ at (second (destination1)), control ("DESTINATION", dropdown, {}, {}, rightTick) });
    entries.push_back ({ at (second (amount1)), control ("AMOUNT", knob, {}, {}, leftTick) });
}

// Appends five entries in this order: the two destination and amount pairs, then the response
// curve, which binds curveExtras as its extra indices.
void addSource (std::vector<Entry>& entries, PitchSlot destination1, PitchSlot amount1, PitchSlot curve,
                Extras curveExtras)
{
    addDestinations (entries, destination1, amount1);
    entries.push_back ({ curve, control ("CURVE", simpleCurve, std::move (curveExtras)) });
}

// Appends eleven entries for one harmony voice; each slot is found by mapping the matching Voice1
// slot to the same control of `voice`, so one list serves every voice.
void addVoice (std::vector<Entry>& entries, int voice)
{
    const auto v = [voice] (PitchSlot voice1Slot) { return at (PitchSlots::harmonyVoice (voice, voice1Slot)); };
    entries.push_back ({ v (S::Voice1State), control ("STATE", onOff) });
    entries.push_back ({ v (S::Voice1Meter), control ("METER", peakMeter) });
    entries.push_back ({ v (S::Voice1PitchShiftingMode), control ("MODE", radio) });
    entries.push_back ({ v (S::Voice1Pitch), control ("PITCH", knob) });
    entries.push_back ({ v (S::Voice1Note), control ("NOTE", knob) });
    entries.push_back ({ v (S::Voice1Formant), control ("FORMANT", knob) });
    entries.push_back ({ v (S::Voice1Stereo), control ("STEREO", knob) });
    entries.push_back ({ v (S::Voice1Pan), control ("PAN", slider) });
    entries.push_back ({ v (S::Voice1Volume), control ("VOLUME", knob) });
    entries.push_back ({ v (S::Voice1Filter), control ("FILTER", waveformKnob, {}, { "doublefilter" }) });
    entries.push_back ({ v (S::Voice1Delay), control ("DELAY", knob) });
}

// Appends fifteen entries for one LFO: eleven of its own, then its two destination and amount
// pairs, each slot mapped from the matching Lfo1 slot.
void addLfo (std::vector<Entry>& entries, int k)
{
    const auto l = [k] (PitchSlot lfo1Slot) { return at (PitchSlots::lfo (k, lfo1Slot)); };
    entries.push_back ({ l (S::Lfo1State), control ("STATE", onOff) });
    entries.push_back ({ l (S::Lfo1SyncMode), control ("MODE", radio) });
    entries.push_back ({ l (S::Lfo1NoTriplets), control ("NO TRIPLETS", onOff, {}, { "No Triplets", "No Triplets" }) });
    entries.push_back ({ l (S::Lfo1Retrigger), control ("RETRIGGER", onOff, {}, { "Retrigger", "Retrigger" }) });
    entries.push_back ({ l (S::Lfo1SyncRate), control ("RATE", knob) });
    entries.push_back ({ l (S::Lfo1TimeOffset), control ("OFFSET", knob) });
    // The free rate shares the RATE caption with the sync rate; the two are still kept apart
    // because the map is keyed by slot index.
    entries.push_back ({ l (S::Lfo1FreeRate), control ("RATE", knob) });
    entries.push_back (
        { l (S::Lfo1Waveform), control ("SHAPE", radio, {}, { "sin", "tri", "saw", "isaw", "sqr", "rand" }) });
    entries.push_back ({ l (S::Lfo1TimeShape), control ("TIME SHAPE", simpleCurve) });
    entries.push_back ({ l (S::Lfo1Smooth), control ("SMOOTH", knob) });
    entries.push_back ({ l (S::Lfo1Meter), control ("METER", peakMeter) });
    addDestinations (entries, l (S::Lfo1Destination1), l (S::Lfo1Amount1));
}

// Lists every control in a fixed order. With four harmony voices and two LFOs it comes to 7×5
// sources + 7 tune + 13 arpeggiator + 11 MIDI + 4×11 voices + 2×15 LFOs + 9 envelope + 13
// sequencer = 162, which matches the reserve below.
std::vector<Entry> makeEntries()
{
    using PitchSlots::index;

    std::vector<Entry> entries;
    // Only a capacity hint: if the counts change, the vector simply grows, and the result does not
    // depend on it.
    entries.reserve (162);

    // Performance sources: destinations and amounts, then the response curve with the
    // feedback slot it marks (and, for slide and dispatch, the mode it shows).
    addSource (entries, S::ModWheelDestination1, S::ModWheelAmount1, S::ModWheelCurve, { index (S::ModWheelFeedback) });
    addSource (entries, S::KeyboardDestination1, S::KeyboardAmount1, S::KeyboardCurve, { index (S::KeyboardFeedback) });
    addSource (entries, S::NoteOnVelocityDestination1, S::NoteOnVelocityAmount1, S::NoteOnVelocityCurve,
               { index (S::NoteOnVelocityFeedback) });
    addSource (entries, S::SlideDestination1, S::SlideAmount1, S::SlideCurve,
               { index (S::SlideFeedback), index (S::SlideMode) });
    addSource (entries, S::PressureDestination1, S::PressureAmount1, S::PressureCurve, { index (S::PressureFeedback) });
    addSource (entries, S::NoteOffVelocityDestination1, S::NoteOffVelocityAmount1, S::NoteOffVelocityCurve,
               { index (S::NoteOffVelocityFeedback) });
    addSource (entries, S::DispatchDestination1, S::DispatchAmount1, S::DispatchCurve,
               { index (S::DispatchFeedback), index (S::DispatchMode) });

    // Tune and output.
    entries.push_back ({ S::Scale, control ("SCALE", dropdown) });
    entries.push_back ({ S::Key, control ("KEY", dropdown) });
    // One control stands for five flags, one per label, so the labels' order is the order of the
    // flags.
    entries.push_back ({ S::TuneCorrection, control ("CORRECT", bitFlags, {}, { "MIDI", "V1", "V2", "V3", "V4" }) });
    entries.push_back ({ S::QuantizeSpeed, control ("SPEED", knob) });
    entries.push_back ({ S::DryWet, control ("DRY/WET", slider) });
    entries.push_back ({ S::OutputGain, control ("GAIN", knob) });
    entries.push_back ({ S::RealTime, control ("REALTIME", onOff, {}, { "REAL TIME", "REAL TIME" }) });

    // Arpeggiator.
    entries.push_back ({ S::ArpState, control ("STATE", onOff) });
    entries.push_back ({ S::ArpSyncMode, control ("SYNC MODE", radio) });
    entries.push_back ({ S::ArpSyncRate, control ("RATE", knob) });
    entries.push_back ({ S::ArpFreeRate, control ("RATE", knob) });
    entries.push_back ({ S::ArpGroove, control ("GROOVE", knob) });
    entries.push_back ({ S::ArpChance, control ("CHANCE", knob) });
    entries.push_back ({ S::ArpPlayMode, control ("PLAY MODE", dropdown) });
    entries.push_back ({ S::ArpReverse, control ("REVERSE", onOff, {}, { "Reverse", "Reverse" }) });
    entries.push_back ({ S::ArpForwardBackward, control ("FORWARD/BACKWARD", onOff, {}, { "Fw/Bw", "Fw/Bw" }) });
    entries.push_back ({ S::ArpChordMode, control ("CHORD", onOff, {}, { "Chord", "Chord" }) });
    entries.push_back ({ S::ArpGate, control ("GATE", knob) });
    entries.push_back ({ S::ArpOctaveRange, control ("OCTAVE", knob) });
    entries.push_back ({ S::ArpRepeat, control ("REPEAT", knob) });

    // MIDI voices and their envelope.
    entries.push_back ({ S::MidiLEDs, control ("LEDs", led) });
    entries.push_back ({ S::MidiMeter, control ("METER", peakMeter) });
    entries.push_back ({ S::MidiPolyMode, control ("POLY", radio) });
    entries.push_back ({ S::MidiFormant, control ("FORMANT", knob) });
    entries.push_back ({ S::MidiStereo, control ("STEREO", knob) });
    entries.push_back ({ S::MidiPan, control ("PAN", slider) });
    entries.push_back ({ S::MidiVolume, control ("VOLUME", knob) });
    entries.push_back ({ S::MidiFilter, control ("FILTER", waveformKnob, {}, { "doublefilter" }) });
    entries.push_back ({ S::MidiDelay, control ("DELAY", knob) });
    entries.push_back ({ S::MidiGlide, control ("GLIDE", knob) });
    // A single envelope control is filed under the attack slot and binds decay, sustain, release
    // and velocity as its extras, so it covers five slots.
    entries.push_back ({ S::MidiAttack, control ("AMPLITUDE", adsr,
                                                 { index (S::MidiDecay), index (S::MidiSustain),
                                                   index (S::MidiRelease), index (S::MidiVelocity) }) });

    // Voices come before LFOs, and each block keeps the order its helper appends in.
    for (int voice = 0; voice < PitchSlots::numHarmonyVoices; ++voice)
        addVoice (entries, voice);
    for (int k = 0; k < PitchSlots::numLfos; ++k)
        addLfo (entries, k);

    // Envelope follower.
    entries.push_back ({ S::EnvelopeState, control ("STATE", onOff) });
    entries.push_back ({ S::EnvelopeMeter, control ("METER", peakMeter) });
    entries.push_back ({ S::EnvelopeGain, control ("GAIN", slider) });
    entries.push_back ({ S::EnvelopeAttack, control ("ATTACK", knob) });
    entries.push_back ({ S::EnvelopeRelease, control ("RELEASE", knob) });
    addDestinations (entries, S::EnvelopeDestination1, S::EnvelopeAmount1);

    // Motion sequencer: the grid binds the step values (02..16) and then every step's
    // curve (01..16); its own parameter is step 01's value.
    Extras steps;
    // Starting at 1 leaves out step 0's value, because that slot is the grid entry's own. With 16
    // steps this gives 15 values followed by 16 curves, 31 indices in all.
    for (int step = 1; step < PitchSlots::numSequencerSteps; ++step)
        steps.push_back (PitchSlots::stepValue (step));
    for (int step = 0; step < PitchSlots::numSequencerSteps; ++step)
        steps.push_back (PitchSlots::stepCurve (step));

    entries.push_back ({ S::SequencerState, control ("STATE", onOff) });
    entries.push_back ({ S::SequencerLength, control ("LENGTH", knob) });
    entries.push_back ({ S::SequencerMotionMode, control ("MODE", radio) });
    entries.push_back ({ S::SequencerLoopMode, control ("LOOP", onOff) });
    entries.push_back ({ S::SequencerGridSnap, control ("GRID", onOff, {}, { "Snap ON", "Snap OFF" }) });
    entries.push_back ({ S::SequencerReset, control ("RESET", simpleButton) });
    entries.push_back ({ S::SequencerStepsPerBeat, control ("RESOLUTION", knob) });
    entries.push_back ({ S::SequencerRandomness, control ("RANDOMNESS", knob) });
    // Given an empty caption; the grid sits without a title.
    entries.push_back ({ S::SequencerStep01Value, control ("", curveSequencer, std::move (steps)) });
    // The sequencer has its own numbered destination slots rather than using addDestinations, so
    // its captions carry the numbers 1 and 2.
    entries.push_back ({ S::SequencerDestination1, control ("DESTINATION 1", dropdown, {}, {}, rightTick) });
    entries.push_back ({ S::SequencerAmount1, control ("AMOUNT 1", knob, {}, {}, leftTick) });
    entries.push_back ({ S::SequencerDestination2, control ("DESTINATION 2", dropdown, {}, {}, rightTick) });
    entries.push_back ({ S::SequencerAmount2, control ("AMOUNT 2", knob, {}, {}, leftTick) });

    return entries;
}
} // namespace

// Moves each entry into a map keyed by slot index, so the map sorts by index whatever order the
// entries were built in. emplace does not overwrite, so if a slot were listed twice, its first
// descriptor would be kept.
std::map<int, ControlDescriptor> PitchDesign::createControlDescriptors()
{
    std::map<int, ControlDescriptor> descriptors;
    // The temporary vector lives until the loop ends, so moving descriptors out of it is harmless.
    for (auto& entry : makeEntries())
        descriptors.emplace (entry.index, std::move (entry.descriptor));
    return descriptors;
}
