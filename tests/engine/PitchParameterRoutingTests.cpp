// SPDX-License-Identifier: GPL-3.0-or-later
// Fences routing faults: a parameter reaching the wrong voices or slots, voice switches that reset too often, MIDI curves and modes not taking effect.
#include "core/params/PitchSlots.h"
#include "engine/midi/MidiSourceSlots.h"
#include "engine/PitchDSPKernel.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace
{
/** Applies parameters as the audio thread does at the start of a block. */
class RoutingKernel : public PitchDSPKernel
{
public:
    using PitchDSPKernel::applyParameter;

    // Packs a status byte and two data bytes into one three-byte message for the kernel's MIDI
    // handler. This lets a test send note-ons (0x90), note-offs (0x80) and controllers (0xb0)
    // without building messages by hand.
    void send (uint8_t s, uint8_t a, uint8_t b)
    {
        const uint8_t m[3] = { s, a, b };
        handleMidiMessage (m, 0, 0);
    }
};

// Collects every shifter voice whose correction enable is above zero. Comparing whole sets shows
// exactly which voices a value reached, so a bit that also switches a neighbouring voice fails the
// test.
std::set<int> correctedVoices (RoutingKernel& k)
{
    std::set<int> voices;
    for (int v = 0; v < RoutingKernel::Shifter::numVoices; ++v)
        if (k.getShifter().getVoice (v).getCorrectionEnable() > 0.0f)
            voices.insert (v);
    return voices;
}

// These eleven voices are expected to switch as one group under bit 0 of TuneCorrection.
const std::set<int> midiShifterVoices { 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 };

// Takes a by value, so the caller's set is copied before b is merged in. Members found in both
// sets appear once.
std::set<int> join (std::set<int> a, const std::set<int>& b)
{
    a.insert (b.begin(), b.end());
    return a;
}
} // namespace

// TuneCorrection is read as a bit mask. Bit 0 (value 1) switches the whole group of voices 4 to 14
// together, and bits 1 to 4 (values 2, 4, 8 and 16) each switch one of voices 0 to 3. For example,
// 20 = 16 + 4 gives voices 3 and 1, and 3 = 1 + 2 gives voice 0 plus the group.
TEST (PitchParameterRouting, TuneCorrectionBits)
{
    struct Case
    {
        int value;
        std::set<int> voices;
    };
    const std::vector<Case> cases = {
        { 0, {} },
        { 1, midiShifterVoices },
        { 2, { 0 } },
        { 4, { 1 } },
        { 8, { 2 } },
        { 16, { 3 } },
        { 30, { 0, 1, 2, 3 } },
        { 31, join ({ 0, 1, 2, 3 }, midiShifterVoices) },
        { 3, join ({ 0 }, midiShifterVoices) },
        { 20, { 1, 3 } },
    };

    // One kernel serves every case, so each value must also clear the voices the previous value
    // enabled. For example, after 31 the value 3 must leave voices 1 to 3 off.
    auto k = std::make_unique<RoutingKernel>();
    for (const auto& c : cases)
    {
        k->applyParameter (PitchSlots::index (PitchSlot::TuneCorrection), (float) c.value);
        EXPECT_EQ (correctedVoices (*k), c.voices) << "TuneCorrection " << c.value;
    }
}

// Each Destination2 slot is its Destination1 slot plus 7: the first destinations fill slots 0 to 6
// and the second ones fill 7 to 13.
TEST (PitchParameterRouting, MidiSourceDestinationSlots)
{
    // Index of each destination parameter -> the voices' MIDI source slot.
    const std::vector<std::pair<int, int>> table = {
        { PitchSlots::index (PitchSlot::ModWheelDestination1), 0 },
        { PitchSlots::index (PitchSlot::ModWheelDestination2), 7 },
        { PitchSlots::index (PitchSlot::PressureDestination1), 3 },
        { PitchSlots::index (PitchSlot::PressureDestination2), 10 },
        { PitchSlots::index (PitchSlot::SlideDestination1), 2 },
        { PitchSlots::index (PitchSlot::SlideDestination2), 9 },
        { PitchSlots::index (PitchSlot::NoteOnVelocityDestination1), 4 },
        { PitchSlots::index (PitchSlot::NoteOnVelocityDestination2), 11 },
        { PitchSlots::index (PitchSlot::NoteOffVelocityDestination1), 5 },
        { PitchSlots::index (PitchSlot::NoteOffVelocityDestination2), 12 },
        { PitchSlots::index (PitchSlot::KeyboardDestination1), 1 },
        { PitchSlots::index (PitchSlot::KeyboardDestination2), 8 },
        { PitchSlots::index (PitchSlot::DispatchDestination1), 6 },
        { PitchSlots::index (PitchSlot::DispatchDestination2), 13 }
    };
    // Because slots is a set, its size counts distinct slots. Matching numSlots shows the table
    // reaches as many slots as exist, each from its own destination.
    std::set<int> slots;
    for (const auto& [index, slot] : table)
    {
        EXPECT_EQ (MidiSourceSlots::slotForIndex (index), slot) << index;
        slots.insert (slot);
    }
    EXPECT_EQ ((int) slots.size(), MidiSourceSlots::numSlots) << "every slot is reached once";

    // Parameters that share a source with a destination but are not one, such as amounts and
    // curves, map to -1, and so does the negative index -3.
    for (int index : { PitchSlots::index (PitchSlot::OutputGain), PitchSlots::index (PitchSlot::RealTime), PitchSlots::index (PitchSlot::ModWheelAmount1), PitchSlots::index (PitchSlot::DispatchAmount1), PitchSlots::index (PitchSlot::DispatchAmount2), PitchSlots::index (PitchSlot::ModWheelCurve), -3 })
        EXPECT_EQ (MidiSourceSlots::slotForIndex (index), -1) << index;
}

// Voice2State drives voice 1 (zero-based). A reset is asked for only when the rounded state
// actually changes.
TEST (PitchParameterRouting, VoiceStateChangesResetTheVoiceOnce)
{
    auto k = std::make_unique<RoutingKernel>();
    auto& voice = k->getShifter().getVoice (1);

    k->applyParameter (PitchSlots::index (PitchSlot::Voice2State), 1.0f); // on
    EXPECT_TRUE (voice.isActive());
    // Clearing the pending reset by hand gives a clean starting point, so later checks see only
    // resets asked for by later calls.
    voice.reset();
    ASSERT_FALSE (voice.isResetPending());

    k->applyParameter (PitchSlots::index (PitchSlot::Voice2State), 1.0f);
    EXPECT_FALSE (voice.isResetPending()) << "an unchanged value does nothing";

    k->applyParameter (PitchSlots::index (PitchSlot::Voice2State), 0.0f);
    EXPECT_FALSE (voice.isActive());
    EXPECT_TRUE (voice.isResetPending()) << "switching off asks for a reset";
    voice.reset();

    k->applyParameter (PitchSlots::index (PitchSlot::Voice2State), 0.0f);
    // 0.4 rounds to off, the same state as the 0 just applied, so no second reset is asked for.
    k->applyParameter (PitchSlots::index (PitchSlot::Voice2State), 0.4f); // rounds to off
    EXPECT_FALSE (voice.isResetPending()) << "only once";
    EXPECT_FALSE (voice.isActive());

    k->applyParameter (PitchSlots::index (PitchSlot::Voice2PitchShiftingMode), 1.0f);
    // 0.6 rounds to on, so the voice becomes active again after being off.
    k->applyParameter (PitchSlots::index (PitchSlot::Voice2State), 0.6f); // rounds to on
    EXPECT_TRUE (voice.isActive());
}

// The curve is set before both notes, so both are shaped. Velocity 64 comes out below 40, while
// the lowest velocity, 1, stays 1.
TEST (PitchParameterRouting, VelocityCurveShapesTheNextNoteOns)
{
    auto k = std::make_unique<RoutingKernel>();
    k->applyParameter (PitchSlots::index (PitchSlot::NoteOnVelocityCurve), 0.9f);
    k->send (0x90, 60, 64);
    k->send (0x90, 61, 1);
    EXPECT_LT (k->notesState.records[0].velocity, 40);
    EXPECT_EQ (k->notesState.records[1].velocity, 1);
}

// The first note is sent before the curve is set, so its key position of 0.5 is unshaped. Only the
// note after the curve of 0.8 is pulled below 0.3, so a curve affects only later notes.
TEST (PitchParameterRouting, KeyboardCurveShapesKeyPositions)
{
    auto k = std::make_unique<RoutingKernel>();
    k->send (0x90, 90, 100);
    k->applyParameter (PitchSlots::index (PitchSlot::KeyboardCurve), 0.8f);
    k->send (0x90, 91, 100);
    EXPECT_NEAR (k->notesState.records[0].keyPosition, 0.5f, 1.0e-6f);
    EXPECT_LT (k->notesState.records[1].keyPosition, 0.3f);
}

// In slide mode 1, CC74 at 100 arrives before the note, yet the note starts at slide 0. Dropping
// the controller to 90 afterwards gives a negative slide, measured from the value held at note-on.
TEST (PitchParameterRouting, SlideModeMakesSlideRelative)
{
    auto k = std::make_unique<RoutingKernel>();
    k->applyParameter (PitchSlots::index (PitchSlot::SlideMode), 1.0f);
    k->send (0xb0, 74, 100);
    k->send (0x90, 60, 100);
    EXPECT_EQ (k->slide[0], 0.0f);
    k->send (0xb0, 74, 90);
    EXPECT_LT (k->slide[0], 0.0f);
}

// A fresh kernel for each mode starts the spread from its beginning. Mode 0 gives 0, then +0.25,
// then -0.25; mode 1 gives 1, then -1, then 0.75.
TEST (PitchParameterRouting, DispatchModeChoosesTheSpreadOfNewNotes)
{
    struct Case
    {
        int mode;
        std::vector<float> values;
    };
    for (const auto& c : { Case { 0, { 0.0f, 0.25f, -0.25f } }, Case { 1, { 1.0f, -1.0f, 0.75f } } })
    {
        auto k = std::make_unique<RoutingKernel>();
        k->applyParameter (PitchSlots::index (PitchSlot::DispatchMode), (float) c.mode);
        k->send (0x90, 60, 100);
        k->send (0x90, 64, 100);
        k->send (0x90, 67, 100);
        ASSERT_EQ (k->notesState.records.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (k->notesState.records[i].dispatchValue, c.values[i]) << "mode " << c.mode << " note " << i;
    }
}

// The raw indices 39 and 38 are used as they stand. Value 1 on 39 gives the third note 0.75, the
// same as mode 1 above; 0.5 on 38 bends that value below 0.75 but keeps it above 0, while the
// first note stays at 1.
TEST (PitchParameterRouting, DispatchCurveBendsSpreadValues)
{
    auto k = std::make_unique<RoutingKernel>();
    k->applyParameter (39, 1.0f); // Converge: the third note gets 0.75
    k->applyParameter (38, 0.5f);
    k->send (0x90, 60, 100);
    k->send (0x90, 64, 100);
    k->send (0x90, 67, 100);
    EXPECT_EQ (k->notesState.records[0].dispatchValue, 1.0f);
    EXPECT_LT (k->notesState.records[2].dispatchValue, 0.75f);
    EXPECT_GT (k->notesState.records[2].dispatchValue, 0.0f);
}

TEST (PitchParameterRouting, NoteOffStepsTheSpreadBackAndTheLastNoteRestartsIt)
{
    auto k = std::make_unique<RoutingKernel>();
    k->send (0x90, 60, 100);
    k->send (0x90, 64, 100);
    k->send (0x80, 64, 0);
    k->send (0x90, 65, 100);
    EXPECT_EQ (k->notesState.records.back().dispatchValue, 0.25f) << "the released note's value again";

    k->send (0x80, 60, 0);
    k->send (0x80, 65, 0);
    k->send (0x90, 70, 100);
    EXPECT_EQ (k->notesState.records.back().dispatchValue, 0.0f) << "restarted after the last note";
}
