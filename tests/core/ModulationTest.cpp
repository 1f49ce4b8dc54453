// SPDX-License-Identifier: GPL-3.0-or-later
// Fences wrong destination lists, bindings shared between instances (a dangling pointer once one instance is gone), and modulation that adds the wrong amount or escapes the target's range.
#include "core/kernel/ProcessBlock.h"
#include "core/params/ModulationDestination.h"
#include "core/params/ParameterBufferList.h"
#include "core/params/PitchParameterList.h"
#include "core/params/PitchSlots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Collects the names in list order, so a whole list can be checked with one equality test against
// a vector of strings.
std::vector<std::string> namesOf (const ModulationDestinationList& list)
{
    std::vector<std::string> names;
    for (const auto& d : list)
        names.push_back (d.name);
    return names;
}

TEST (ModulationDestinations, TheFiveListsInOrder)
{
    // The 14 global names, then nine properties for each of four voices (36 more) and the two
    // output names, give the 52 names of the first list.
    std::vector<std::string> common { "None", "QuantizeSpeed", "MidiGlide", "MidiFine", "MidiFormant", "MidiVolume",
                                      "MidiStereo", "MidiFilter", "MidiDelay", "MidiPan", "MidiAttack", "MidiDecay",
                                      "MidiSustain", "MidiRelease" };
    for (int v = 1; v <= 4; ++v)
        for (const char* property : { "Pitch", "Note", "Fine", "Formant", "Volume", "Stereo", "Filter", "Delay", "Pan" })
            common.push_back ("Voice" + std::to_string (v) + property);
    common.push_back ("OutputGain");
    common.push_back ("DryWet");
    ASSERT_EQ (common.size(), 52u);

    // Each later list is the one before it with names appended, so list n always starts with list
    // n-1: 52, then 59 (seven Lfo1 names), 66 (seven Lfo2), 71 (five envelope) and 73 (two
    // sequencer).
    auto lfo1 = common;
    auto lfo2 = lfo1;
    for (const char* property : { "FreeRate", "SyncRate", "TimeOffset", "TimeShape", "Smooth", "Amount1", "Amount2" })
        lfo2.push_back (std::string ("Lfo1") + property);
    auto envelope = lfo2;
    for (const char* property : { "FreeRate", "SyncRate", "TimeOffset", "TimeShape", "Smooth", "Amount1", "Amount2" })
        envelope.push_back (std::string ("Lfo2") + property);
    auto sequencer = envelope;
    for (const char* name : { "EnvelopeGain", "EnvelopeAttack", "EnvelopeRelease", "EnvelopeAmount1", "EnvelopeAmount2" })
        sequencer.push_back (name);
    auto midi = sequencer;
    midi.push_back ("SequencerAmount1");
    midi.push_back ("SequencerAmount2");

    const std::vector<std::vector<std::string>> expected { lfo1, lfo2, envelope, sequencer, midi };
    const size_t sizes[] = { 52, 59, 66, 71, 73 };
    for (int n = 0; n < 5; ++n)
    {
        // The freshly built list and the process-wide one must both match, and the streamed n
        // tells which list failed.
        EXPECT_EQ (namesOf (makeModulationDestinations (n)), expected[(size_t) n]) << n;
        EXPECT_EQ (getModulationDestinations (n).size(), sizes[n]);
        EXPECT_EQ (namesOf (getModulationDestinations (n)), expected[(size_t) n]);
    }
}

TEST (ModulationDestinations, EntriesStartUnbound)
{
    // List 4 is the longest, and each list extends the one before, so this covers every name that
    // any list holds.
    const auto list = makeModulationDestinations (4);
    for (const auto& d : list)
    {
        EXPECT_EQ (d.boundParameter, nullptr);
        EXPECT_EQ (d.voice, 0);
        EXPECT_TRUE (d.perVoice);
        EXPECT_FALSE (d.stepped);
        // Only the names containing "Fine" are bipolar, with a 0.01 depth and a -1..1 range;
        // "None" has zero depth, and every other name starts at depth 1.
        const bool fine = d.name == "MidiFine" || d.name.find ("Fine") != std::string::npos;
        EXPECT_EQ (d.bipolar, fine) << d.name;
        if (d.name == "None")
        {
            EXPECT_EQ (d.depthScale, 0.0f);
        }
        else if (fine)
        {
            EXPECT_EQ (d.depthScale, 0.01f);
            EXPECT_EQ (d.minimum, -1.0f);
            EXPECT_EQ (d.maximum, 1.0f);
        }
        else
        {
            EXPECT_EQ (d.depthScale, 1.0f);
        }
    }
}

TEST (ModulationDestinations, BindingTakesTheParametersRangeDepthAndSteps)
{
    PitchParameterList list;
    auto destinations = makeModulationDestinations (1);

    // Every parameter of the list is offered in turn; afterwards the matched destinations carry
    // their parameter's range, depth and stepping.
    for (auto* p : list.getParameters())
        bindModulationDestination (destinations, *p);

    // Returns a reference into destinations. An unknown name throws out_of_range, which gtest
    // reports as a failure instead of reading past the list.
    auto find = [&] (const std::string& name) -> ModulationDestination& {
        for (auto& d : destinations)
            if (d.name == name)
                return d;
        throw std::out_of_range (name);
    };

    const auto& pan = find ("Voice1Pan");
    EXPECT_EQ (pan.boundParameter, list.getParameter (PitchSlots::index (PitchSlot::Voice1Pan)));
    // Amount times depth sets the size of the change: a full amount of 100 × 0.02 moves pan by 2,
    // as FullAmountOnPanRaisesByTwoAndClamps shows.
    EXPECT_FLOAT_EQ (pan.depthScale, 0.02f);
    EXPECT_FALSE (pan.stepped);

    const auto& stereo = find ("MidiStereo"); // scaled by 1/180 into -1..1
    EXPECT_FLOAT_EQ (stereo.minimum, -1.0f);
    EXPECT_FLOAT_EQ (stereo.maximum, 1.0f);

    const auto& quantize = find ("QuantizeSpeed"); // milliseconds reach the engine as seconds
    EXPECT_FLOAT_EQ (quantize.maximum, 0.2f);
    EXPECT_EQ (quantize.toPlain, &cubeToPlain);

    const auto& pitch = find ("Voice2Pitch");
    EXPECT_TRUE (pitch.stepped);
    // A stepped target lands on whole values; at amount 100 the 0.24 depth moves pitch by 24
    // before rounding.
    EXPECT_FLOAT_EQ (pitch.depthScale, 0.24f);

    const auto& syncRate = find ("Lfo1SyncRate"); // value-list integer: entries, swapped to ascend
    EXPECT_TRUE (syncRate.stepped);
    // With depth 0.2, an amount of 10 moves by 10 × 0.2 = 2 entries of the ascending list, which
    // SyncRateMovesByWholeStepsOfItsList checks.
    EXPECT_FLOAT_EQ (syncRate.minimum, 1.0f / 64.0f);
    EXPECT_FLOAT_EQ (syncRate.maximum, 128.0f);
    EXPECT_FLOAT_EQ (syncRate.depthScale, 0.2f);

    // Neither name matches a parameter. MidiFine is fed through its directBuffer in a later test,
    // and None sits at index 0, which a later slot uses to change nothing.
    EXPECT_EQ (find ("MidiFine").boundParameter, nullptr);
    EXPECT_EQ (find ("None").boundParameter, nullptr);
}

TEST (ModulationDestinations, EveryInstanceOwnsItsLists)
{
    // Two instances are alive side by side, so a shared list would show up as equal pointers or as
    // bindings reaching the other instance.
    auto first = std::make_unique<PitchParameterList>();
    auto second = std::make_unique<PitchParameterList>();

    auto* firstChoice = first->getParameter (PitchSlots::index (PitchSlot::Lfo1Destination1));
    auto* secondChoice = second->getParameter (PitchSlots::index (PitchSlot::Lfo1Destination1));
    EXPECT_NE (firstChoice->destinationList, secondChoice->destinationList);
    // The choice parameter points at its own instance's list, not at the process-wide one from
    // getModulationDestinations.
    EXPECT_EQ (firstChoice->destinationList, &first->getDestinationList (lfo1Destinations));

    // Binding one instance's list leaves the other instance's list alone ...
    for (auto* p : first->getParameters())
        bindModulationDestination (first->getDestinationList (lfo1Destinations), *p);
    for (const auto& d : second->getDestinationList (lfo1Destinations))
        EXPECT_EQ (d.boundParameter, nullptr);

    // ... and the process-wide lists stay unbound whatever any instance binds.
    for (const auto& d : getModulationDestinations (lfo1Destinations))
        EXPECT_EQ (d.boundParameter, nullptr);

    // The first instance is destroyed before the second binds and reads its list, so any binding
    // that still pointed into the first would point at freed parameters.
    first.reset();
    for (auto* p : second->getParameters())
        bindModulationDestination (second->getDestinationList (lfo1Destinations), *p);
    for (const auto& d : second->getDestinationList (lfo1Destinations))
    {
        if (d.boundParameter != nullptr)
        {
            // Each bound parameter must be the second instance's own parameter at that index.
            ASSERT_EQ (second->getParameter (d.boundParameter->index), d.boundParameter);
        }
    }
}

/** A parameter list, buffers holding every parameter's default ramp, and one voice. */
class SlotFixture : public ::testing::Test
{
protected:
    // Binds list 2 and rests each smoothed parameter's ramp on its default, with a length of 0 so
    // it arrives at once. A value-list parameter takes the entry at its default index, and any
    // other takes its default times its scale. Every destination then writes into the shared
    // buffers. reserveFor runs before giveCopies, and renderRamps runs last, so every copy starts
    // as a full block of defaults.
    void SetUp() override
    {
        destinations = makeModulationDestinations (lfo2Destinations);
        for (auto* p : list.getParameters())
        {
            bindModulationDestination (destinations, *p);
            if (auto* ramp = p->getRamp())
                ramp->setTarget (p->hasValueList() ? p->valueList[(size_t) p->defaultValue] : p->defaultValue * p->scale, 0);
        }
        for (auto& d : destinations)
            d.parameterBuffers = &buffers;
        buffers.reserveFor (list);
        // Only MidiVolume's index gets copies split per voice, which the volume test needs when it
        // checks voice 1 apart from voice 0.
        for (int index : { 70, 86, 127, 83 })
            buffers.giveCopies ((uint64_t) index, index == PitchSlots::index (PitchSlot::MidiVolume));
        buffers.renderRamps (list, n);
    }

    // Gives the position of a name in the destination list, which is the index a slot targets, or
    // -1 when the name is absent.
    int indexOf (const std::string& name) const
    {
        for (size_t k = 0; k < destinations.size(); ++k)
            if (destinations[k].name == name)
                return (int) k;
        return -1;
    }

    // Every buffer, source and amount holds n = 64 samples.
    static constexpr int n = 64;
    PitchParameterList list;
    ModulationDestinationList destinations;
    ParameterBufferList buffers;
    // A source of 1 with an amount of 100 on every sample is the strongest unipolar modulation.
    std::vector<float> source = std::vector<float> (n, 1.0f);
    std::vector<float> amount = std::vector<float> (n, 100.0f);
};

TEST_F (SlotFixture, FullAmountOnPanRaisesByTwoAndClamps)
{
    // Source 1 × amount 100 × depth 0.02 adds 2 to pan's default of 0, and the result is held at
    // the maximum of 1 on the first and last samples.
    ModulationSlot slot { indexOf ("Voice1Pan"), amount.data(), true };
    slot.apply (n, source.data(), destinations, false, 1.0f);
    const float* pan = buffers.getBuffer (0, PitchSlots::index (PitchSlot::Voice1Pan));
    EXPECT_EQ (pan[0], 1.0f);
    EXPECT_EQ (pan[n - 1], 1.0f);

    // Half the amount with a source of 0.25: 0 + 0.25 * 0.5 * 2 = 0.25.
    buffers.renderRamps (list, n);
    // Rendering again first put back the default 0 that the clamped 1 had replaced, because apply
    // writes into the same copy.
    std::fill (source.begin(), source.end(), 0.25f);
    std::fill (amount.begin(), amount.end(), 50.0f);
    slot.apply (n, source.data(), destinations, false, 1.0f);
    EXPECT_FLOAT_EQ (buffers.getBuffer (0, PitchSlots::index (PitchSlot::Voice1Pan))[10], 0.25f);
}

TEST_F (SlotFixture, VolumeIsModulatedInTheNormalisedDomain)
{
    // Default 0 dB is normalised 1; set -60 dB (normalised 0) so there is room to move.
    list.getParameter (PitchSlots::index (PitchSlot::MidiVolume))->getRamp()->setTarget (-60.0f, 0);
    // Rendering now puts -60 into the copies, so the modulation starts from normalised 0.
    buffers.renderRamps (list, n);
    std::fill (amount.begin(), amount.end(), 50.0f);
    ModulationSlot slot { indexOf ("MidiVolume"), amount.data(), true };
    slot.apply (n, source.data(), destinations, false, 1.0f);
    // Amount 50 moves normalised 0 to 0.5. sqrtToPlain converts that 0.5 in place to a plain value
    // over -60..0, and that value is what the buffer must hold.
    float expected = 0.5f;
    sqrtToPlain (-60.0f, 0.0f, &expected, 1);
    EXPECT_NEAR (buffers.getBuffer (0, PitchSlots::index (PitchSlot::MidiVolume))[0], expected, 1e-4f);
    // Voice 1's copy is its own.
    EXPECT_EQ (buffers.getBuffer (1, PitchSlots::index (PitchSlot::MidiVolume))[0], -60.0f);
}

TEST_F (SlotFixture, SyncRateMovesByWholeStepsOfItsList)
{
    // Stops early if list 2 lacks the name, since indexOf would then give -1.
    ASSERT_GE (indexOf ("Lfo1SyncRate"), 0);
    const auto& rates = list.getParameter (PitchSlots::index (PitchSlot::Lfo1SyncRate))->valueList;
    // The result must be one of the list's own entries, never a value between two of them. This
    // must hold for any amount: small, large, negative or a full 100.
    for (float a : { 5.0f, 12.0f, 33.0f, -40.0f, 100.0f })
    {
        // Rendering before each amount puts back the default, so every case starts from the same
        // entry.
        buffers.renderRamps (list, n);
        std::fill (amount.begin(), amount.end(), a);
        ModulationSlot slot { indexOf ("Lfo1SyncRate"), amount.data(), true };
        slot.apply (n, source.data(), destinations, false, 1.0f);
        const float value = buffers.getBuffer (0, PitchSlots::index (PitchSlot::Lfo1SyncRate))[0];
        EXPECT_NE (std::find (rates.begin(), rates.end(), value), rates.end()) << a << " gave " << value;
    }
    // From 1/2 (entry 8), +10 % of 20 steps is 2 steps: entry 10, 1/3.
    buffers.renderRamps (list, n);
    std::fill (amount.begin(), amount.end(), 10.0f);
    ModulationSlot slot { indexOf ("Lfo1SyncRate"), amount.data(), true };
    slot.apply (n, source.data(), destinations, false, 1.0f);
    // The exact comparison requires the step to land on the entry itself.
    EXPECT_FLOAT_EQ (buffers.getBuffer (0, PitchSlots::index (PitchSlot::Lfo1SyncRate))[0], rates[10]);
}

TEST_F (SlotFixture, SilentSourcesAndZeroAmountsLeaveTheTargetAlone)
{
    // Modulation is applied in three ways that should do nothing: a zero amount, a zero source,
    // and the None slot at index 0. Pan must still read its default of 0 after all three.
    std::vector<float> zeros (n, 0.0f);
    ModulationSlot zeroAmount { indexOf ("Voice1Pan"), zeros.data(), true };
    zeroAmount.apply (n, source.data(), destinations, false, 1.0f);
    ModulationSlot silent { indexOf ("Voice1Pan"), amount.data(), true };
    silent.apply (n, zeros.data(), destinations, false, 1.0f);
    ModulationSlot none { 0, amount.data(), true };
    none.apply (n, source.data(), destinations, false, 1.0f);
    EXPECT_EQ (buffers.getBuffer (0, PitchSlots::index (PitchSlot::Voice1Pan))[0], 0.0f);
}

TEST_F (SlotFixture, BipolarSourceOnAFineTargetCentresOnHalf)
{
    // MidiFine has no bound parameter, so its directBuffer points at a local buffer that the slot
    // writes into.
    std::vector<float> fine (n, 0.0f);
    destinations[(size_t) indexOf ("MidiFine")].directBuffer = fine.data();
    ModulationSlot slot { indexOf ("MidiFine"), amount.data(), true };

    std::fill (source.begin(), source.end(), 0.5f);
    // With the bipolar flag, a source s counts as 2s - 1. A source of 0.5 adds nothing, while 1
    // with amount 40 and depth 0.01 adds 0.4 and 0 adds -0.4.
    slot.apply (n, source.data(), destinations, true, 1.0f);
    EXPECT_FLOAT_EQ (fine[0], 0.0f);

    std::fill (amount.begin(), amount.end(), 40.0f);
    std::fill (source.begin(), source.end(), 1.0f);
    slot.apply (n, source.data(), destinations, true, 1.0f);
    EXPECT_FLOAT_EQ (fine[0], 0.4f);

    // The reset is needed because apply adds onto what the buffer holds; without it, the third
    // result would be 0.4 - 0.4 = 0.
    std::fill (fine.begin(), fine.end(), 0.0f);
    std::fill (source.begin(), source.end(), 0.0f);
    slot.apply (n, source.data(), destinations, true, 1.0f);
    EXPECT_FLOAT_EQ (fine[0], -0.4f);
}

TEST_F (SlotFixture, IntegerTargetsStayWholeNumbersInsideTheirRange)
{
    // Voice1Note: 36..84, default 60; depth 48 x 0.01.
    std::fill (amount.begin(), amount.end(), 10.0f);
    ModulationSlot slot { indexOf ("Voice1Note"), amount.data(), true };
    // The target is stepped, so the buffer must hold a whole number, not 64.8.
    slot.apply (n, source.data(), destinations, false, 1.0f);
    EXPECT_EQ (buffers.getBuffer (0, PitchSlots::index (PitchSlot::Voice1Note))[0], 65.0f); // 60 + 4.8, rounded
}

TEST (ModulationHelpers, ConstantBufferDetection)
{
    // With a count of 2, moving is judged on its first two samples only, which are equal.
    const float flat[] = { 2, 2, 2 };
    const float moving[] = { 2, 2, 3 };
    EXPECT_TRUE (isConstantBuffer (flat, 3));
    EXPECT_FALSE (isConstantBuffer (moving, 3));
    EXPECT_TRUE (isConstantBuffer (moving, 2));

    // Longer buffers are compared many samples at a time: one sample off anywhere in
    // the count is found, and one beyond it is not looked at.
    for (int count : { 4, 15, 16, 17, 31, 33, 64, 100 })
    {
        // One spare sample lies past the count and is then set to 1, which shows the scan stops at
        // the count. The counts sit around 16 and 32 and run beyond 64, and every position inside
        // each count is moved in turn.
        std::vector<float> buffer ((size_t) count + 1, 0.25f);
        EXPECT_TRUE (isConstantBuffer (buffer.data(), count)) << count;
        buffer[(size_t) count] = 1.0f;
        EXPECT_TRUE (isConstantBuffer (buffer.data(), count)) << count;
        for (int at = 0; at < count; ++at)
        {
            auto moved = buffer;
            moved[(size_t) at] = 0.5f;
            EXPECT_FALSE (isConstantBuffer (moved.data(), count)) << count << " at " << at;
        }
        // Not a number is no one value, and a zero is one whatever its sign.
        auto missing = buffer;
        missing[0] = std::numeric_limits<float>::quiet_NaN();
        EXPECT_FALSE (isConstantBuffer (missing.data(), count)) << count;
        std::vector<float> zeros ((size_t) count, 0.0f);
        zeros[(size_t) count / 2] = -0.0f;
        EXPECT_TRUE (isConstantBuffer (zeros.data(), count)) << count;
    }
}
TEST (ModulationHelpers, MemoRecallsOnlyTheSameBits)
{
    // A kept result comes back only for the very inputs it came from: one sample of any
    // of the three buffers moved, anywhere, or a zero turned negative, is another input.
    for (int count : { 64, 40, 13 })
    {
        // Each count is at most the capacity of 64.
        ModulationMemo memo;
        memo.setCapacity (64);
        const ModulationMemo::Shape shape { 0.5f, 0.0f, 1.0f };
        std::vector<float> target ((size_t) count), source ((size_t) count), amount ((size_t) count, 0.0f);
        for (int i = 0; i < count; ++i)
        {
            target[(size_t) i] = 0.01f * (float) i;
            source[(size_t) i] = std::sin (0.3f * (float) i);
        }
        const std::vector<float> result ((size_t) count, 0.75f);
        // The result is tied to the inputs kept just before it.
        memo.keepInputs (shape, count, target.data(), source.data(), amount.data());
        memo.keepResult (result.data());

        for (auto* input : { &target, &source, &amount })
            for (int at : { 0, count / 2, count - 1 })
            {
                auto moved = *input;
                // A zero becomes -0.0, which equals 0.0 as a number, so only a bitwise comparison
                // tells them apart. Any other x becomes 2x + 1. The all-zero amount and the first
                // sample of target and source take the zero case.
                moved[(size_t) at] = moved[(size_t) at] == 0.0f ? -0.0f : moved[(size_t) at] * 2.0f + 1.0f;
                // Exactly one buffer is swapped for its moved copy. The target is copied because
                // recall writes its result into it.
                auto t = input == &target ? moved : target;
                const auto* s = input == &source ? moved.data() : source.data();
                const auto* a = input == &amount ? moved.data() : amount.data();
                const auto before = t;
                EXPECT_FALSE (memo.recall (shape, count, t.data(), s, a)) << count << " at " << at;
                // A failed recall must leave the target as it was.
                EXPECT_EQ (t, before);
            }

        auto t = target;
        // With the inputs unchanged, recall must write the kept result into t.
        EXPECT_TRUE (memo.recall (shape, count, t.data(), source.data(), amount.data())) << count;
        EXPECT_EQ (t, result);
    }
}
} // namespace
