// SPDX-License-Identifier: GPL-3.0-or-later
// Fences random-patch faults: values outside their rules, sequencers of illegal length, random steps on a sequencer that is off, draws that are not reproducible.
#include "core/params/PitchSlots.h"
#include "engine/PitchDSPKernel.h"
#include "engine/PitchRandomRules.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// The fractions below are checked to within 0.03. At a fraction of 0.5, the standard error over
// 3000 draws is about 0.009, so the tolerance is roughly three standard errors.
constexpr int draws = 3000;

using S = PitchSlot;

// A fixed seed of 12345 makes every run repeat exactly. One generator serves all the draws, so
// each draw sees a new state. chosen maps parameter indices to values already picked for the patch
// and is empty by default.
template <typename Check>
void forManyDraws (PitchSlot slot, float proposed, Check&& check, const std::map<int, float>& chosen = {})
{
    RandomSource random (12345);
    for (int i = 0; i < draws; ++i)
        check (PitchRandomRules::apply (random, chosen, PitchSlots::index (slot), proposed));
}

// Counts only exact float equality, so a draw counts as a hit only when a rule returns equalTo
// itself and not a value near it.
double fractionWhere (PitchSlot slot, float proposed, float equalTo)
{
    int hits = 0;
    forManyDraws (slot, proposed, [&] (float v) { hits += v == equalTo ? 1 : 0; });
    return (double) hits / draws;
}
} // namespace

// The proposal of 7 is not an allowed length, yet every draw lands in {2, 4, 8, 16}, and all four
// lengths appear within the draws.
TEST (PitchRandomRules, SequencerLengthComesFromItsAllowedSet)
{
    std::set<float> seen;
    forManyDraws (S::SequencerLength, 7.0f, [&] (float v) { seen.insert (v); });
    EXPECT_EQ (seen, (std::set<float> { 2.0f, 4.0f, 8.0f, 16.0f }));
}

// With SequencerState off, a step's curve becomes 0 and its value 0.5 whatever was proposed. With
// the sequencer on, both proposals pass through unchanged.
TEST (PitchRandomRules, StepsOfASequencerThatIsOffAreFlat)
{
    const std::map<int, float> off { { PitchSlots::index (S::SequencerState), 0.0f } },
        on { { PitchSlots::index (S::SequencerState), 1.0f } };
    RandomSource random (7);
    for (int step = 0; step < PitchSlots::numSequencerSteps; ++step)
    {
        // stepCurve and stepValue give the parameter indices of a step's curve and value.
        const int curve = PitchSlots::stepCurve (step), value = PitchSlots::stepValue (step);
        EXPECT_EQ (PitchRandomRules::apply (random, off, curve, 3.0f), 0.0f) << step;
        EXPECT_EQ (PitchRandomRules::apply (random, off, value, 0.9f), 0.5f) << step;
        EXPECT_EQ (PitchRandomRules::apply (random, on, curve, 3.0f), 3.0f) << step;
        EXPECT_EQ (PitchRandomRules::apply (random, on, value, 0.9f), 0.9f) << step;
    }
}

TEST (PitchRandomRules, RangesOfTheShapedValues)
{
    struct Case
    {
        PitchSlot slot;
        float lo, hi;
    };
    const std::vector<Case> cases = {
        { S::DryWet, 30.0f, 100.0f },
        { S::OutputGain, -6.0f, 0.0f },
        { S::ArpOctaveRange, 0.0f, 4.0f },
        { S::ArpRepeat, 0.0f, 4.0f },
        { S::MidiVolume, -60.0f, 0.0f },
        { S::Voice1Volume, -60.0f, 0.0f },
        { S::MidiGlide, 0.0f, 200.0f },
        { S::MidiAttack, 0.0f, 2020.0f },
        { S::MidiSustain, 0.5f, 1.0f }, // proposed 0.5 kept sometimes
        { S::MidiRelease, 0.0f, 5000.0f },
        { S::MidiFilter, 0.0f, 1.0f },
    };
    // An ASSERT inside the lambda returns only from the lambda. After a failure, the remaining
    // draws still run and can add their own failures.
    for (const auto& c : cases)
        forManyDraws (c.slot, 0.5f, [&] (float v) {
            ASSERT_GE (v, c.lo) << PitchSlots::index (c.slot);
            ASSERT_LE (v, c.hi) << PitchSlots::index (c.slot);
        });
}

TEST (PitchRandomRules, WholeNumbersWhereTheParameterIsOne)
{
    for (auto slot : { S::ArpState, S::ArpOctaveRange, S::ArpRepeat, S::MidiPolyMode, S::Voice1PitchShiftingMode,
                       S::Voice2PitchShiftingMode, S::Voice3PitchShiftingMode, S::Voice4PitchShiftingMode, S::SequencerState })
        forManyDraws (slot, 0.0f, [&] (float v) { ASSERT_EQ (v, std::round (v)) << PitchSlots::index (slot); });
}

// Expected shares of 3000 draws. For example, ArpState on at 1/6 is about 500 draws, and DryWet
// fully wet at 1/3 is about 1000.
TEST (PitchRandomRules, MostPatchesKeepTheArpeggiatorOffAndVoicesCentred)
{
    EXPECT_NEAR (fractionWhere (S::ArpState, 0.0f, 1.0f), 1.0 / 6.0, 0.03) << "ArpState on";
    EXPECT_NEAR (fractionWhere (S::MidiPolyMode, 0.0f, 1.0f), 2.0 / 3.0, 0.03) << "MidiPolyMode poly";
    EXPECT_NEAR (fractionWhere (S::MidiPan, 0.7f, 0.0f), 2.0 / 3.0, 0.03) << "MidiPan centred";
    EXPECT_NEAR (fractionWhere (S::MidiDelay, 0.7f, 0.0f), 3.0 / 4.0, 0.03) << "MidiDelay none";
    EXPECT_NEAR (fractionWhere (S::Voice1Pitch, 7.0f, 0.0f), 1.0 / 2.0, 0.03) << "Voice1Pitch unison";
    EXPECT_NEAR (fractionWhere (S::DryWet, 50.0f, 100.0f), 1.0 / 3.0, 0.03) << "DryWet fully wet";
    EXPECT_NEAR (fractionWhere (S::SequencerState, 0.0f, 1.0f), 1.0 / 3.0, 0.03) << "SequencerState on";
}

// The proposals 0.5, 0 and 1 come back unchanged, while 0.8 is pulled to a value strictly between
// 0.5 and 0.8.
TEST (PitchRandomRules, FilterRuleKeepsTheMiddleAndTheEnds)
{
    RandomSource random;
    EXPECT_FLOAT_EQ (PitchRandomRules::apply (random, {}, PitchSlots::index (S::MidiFilter), 0.5f), 0.5f);
    EXPECT_FLOAT_EQ (PitchRandomRules::apply (random, {}, PitchSlots::index (S::MidiFilter), 0.0f), 0.0f);
    EXPECT_FLOAT_EQ (PitchRandomRules::apply (random, {}, PitchSlots::index (S::MidiFilter), 1.0f), 1.0f);
    const float bent = PitchRandomRules::apply (random, {}, PitchSlots::index (S::MidiFilter), 0.8f);
    EXPECT_GT (bent, 0.5f);
    EXPECT_LT (bent, 0.8f) << "pulled towards the middle";
}

// Two generators start from the same seed. If keeping the proposed values consumed no numbers,
// their next outputs still match.
TEST (PitchRandomRules, OtherParametersKeepTheirValueWithoutDrawing)
{
    RandomSource random (99), untouched (99);
    for (auto slot : { S::RealTime, S::Scale, S::Key, S::ArpPlayMode, S::MidiVelocity, S::Voice1Note, S::Lfo1Waveform,
                       S::SequencerFeedback })
        EXPECT_EQ (PitchRandomRules::apply (random, {}, PitchSlots::index (slot), 0.37f), 0.37f) << PitchSlots::index (slot);
    EXPECT_EQ (random.next(), untouched.next()) << "keeping a value draws nothing";
}

// Builds a whole patch with the sequencer on, so the step parameters are drawn too. The same seed
// must give identical vectors, and seeds 5 and 6 must differ.
TEST (PitchRandomRules, TheSameSeedGivesTheSamePatch)
{
    auto patch = [] (uint32_t seed) {
        RandomSource random (seed);
        std::vector<float> values;
        for (int index = 0; index < PitchSlots::numSlots; ++index)
            values.push_back (PitchRandomRules::apply (random, { { PitchSlots::index (S::SequencerState), 1.0f } }, index, 0.5f));
        return values;
    };
    EXPECT_EQ (patch (5), patch (5));
    EXPECT_NE (patch (5), patch (6));
}

// The kernel holds two generators. Seeding the randomising one with 42 must give the same result
// as a fresh generator seeded 42, and the audio generator must be left exactly where its saved
// copy was.
TEST (PitchRandomRules, TheKernelDrawsFromItsRandomisingGeneratorNotTheAudioOne)
{
    auto k = std::make_unique<PitchDSPKernel>();
    k->getRandomiseSource().setSeed (42);
    RandomSource audioBefore = k->getRandom();
    RandomSource expected (42);

    const float v = k->randomiseParameter ({}, PitchSlots::index (PitchSlot::OutputGain), 0.0f);
    EXPECT_FLOAT_EQ (v, PitchRandomRules::apply (expected, {}, PitchSlots::index (S::OutputGain), 0.0f));
    EXPECT_EQ (k->getRandom().next(), audioBefore.next()) << "the audio thread's generator was used";
}
