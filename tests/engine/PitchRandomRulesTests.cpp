// Fences random-patch faults: values outside their rules, sequencers of illegal length, random steps on a sequencer that is off, draws that are not reproducible.
#include "engine/PitchDSPKernel.h"
#include "engine/PitchRandomRules.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
constexpr int draws = 3000;

template <typename Check>
void forManyDraws (int index, float proposed, Check&& check, const std::map<int, float>& chosen = {})
{
    RandomSource random (12345);
    for (int i = 0; i < draws; ++i)
        check (PitchRandomRules::apply (random, chosen, index, proposed));
}

double fractionWhere (int index, float proposed, float equalTo)
{
    int hits = 0;
    forManyDraws (index, proposed, [&] (float v) { hits += v == equalTo ? 1 : 0; });
    return (double) hits / draws;
}
} // namespace

TEST (PitchRandomRules, SequencerLengthComesFromItsAllowedSet)
{
    std::set<float> seen;
    forManyDraws (163, 7.0f, [&] (float v) { seen.insert (v); });
    EXPECT_EQ (seen, (std::set<float> { 2.0f, 4.0f, 8.0f, 16.0f }));
}

TEST (PitchRandomRules, StepsOfASequencerThatIsOffAreFlat)
{
    const std::map<int, float> off { { 162, 0.0f } }, on { { 162, 1.0f } };
    RandomSource random (7);
    for (int step = 0; step < 16; ++step)
    {
        const int curve = 170 + 2 * step, value = 171 + 2 * step;
        EXPECT_EQ (PitchRandomRules::apply (random, off, curve, 3.0f), 0.0f) << step;
        EXPECT_EQ (PitchRandomRules::apply (random, off, value, 0.9f), 0.5f) << step;
        EXPECT_EQ (PitchRandomRules::apply (random, on, curve, 3.0f), 3.0f) << step;
        EXPECT_EQ (PitchRandomRules::apply (random, on, value, 0.9f), 0.9f) << step;
    }
}

TEST (PitchRandomRules, RangesOfTheShapedValues)
{
    struct Case { int index; float lo, hi; };
    const std::vector<Case> cases = {
        { 0, 30.0f, 100.0f },    // DryWet
        { 1, -6.0f, 0.0f },      // OutputGain
        { 62, 0.0f, 4.0f },      // ArpOctaveRange
        { 63, 0.0f, 4.0f },      // ArpRepeat
        { 70, -60.0f, 0.0f },    // MidiVolume
        { 87, -60.0f, 0.0f },    // Voice1Volume
        { 73, 0.0f, 200.0f },    // MidiGlide
        { 74, 0.0f, 2020.0f },   // MidiAttack
        { 76, 0.5f, 1.0f },      // MidiSustain (proposed 0.5 kept sometimes)
        { 77, 0.0f, 5000.0f },   // MidiRelease
        { 71, 0.0f, 1.0f },      // MidiFilter
    };
    for (const auto& c : cases)
        forManyDraws (c.index, 0.5f, [&] (float v)
        {
            ASSERT_GE (v, c.lo) << c.index;
            ASSERT_LE (v, c.hi) << c.index;
        });
}

TEST (PitchRandomRules, WholeNumbersWhereTheParameterIsOne)
{
    for (int index : { 51, 62, 63, 66, 81, 92, 103, 114, 162 })
        forManyDraws (index, 0.0f, [&] (float v) { ASSERT_EQ (v, std::round (v)) << index; });
}

TEST (PitchRandomRules, MostPatchesKeepTheArpeggiatorOffAndVoicesCentred)
{
    EXPECT_NEAR (fractionWhere (51, 0.0f, 1.0f), 1.0 / 6.0, 0.03) << "ArpState on";
    EXPECT_NEAR (fractionWhere (66, 0.0f, 1.0f), 2.0 / 3.0, 0.03) << "MidiPolyMode poly";
    EXPECT_NEAR (fractionWhere (69, 0.7f, 0.0f), 2.0 / 3.0, 0.03) << "MidiPan centred";
    EXPECT_NEAR (fractionWhere (72, 0.7f, 0.0f), 3.0 / 4.0, 0.03) << "MidiDelay none";
    EXPECT_NEAR (fractionWhere (82, 7.0f, 0.0f), 1.0 / 2.0, 0.03) << "Voice1Pitch unison";
    EXPECT_NEAR (fractionWhere (0, 50.0f, 100.0f), 1.0 / 3.0, 0.03) << "DryWet fully wet";
    EXPECT_NEAR (fractionWhere (162, 0.0f, 1.0f), 1.0 / 3.0, 0.03) << "SequencerState on";
}

TEST (PitchRandomRules, FilterRuleKeepsTheMiddleAndTheEnds)
{
    RandomSource random;
    EXPECT_FLOAT_EQ (PitchRandomRules::apply (random, {}, 71, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ (PitchRandomRules::apply (random, {}, 71, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ (PitchRandomRules::apply (random, {}, 71, 1.0f), 1.0f);
    const float bent = PitchRandomRules::apply (random, {}, 71, 0.8f);
    EXPECT_GT (bent, 0.5f);
    EXPECT_LT (bent, 0.8f) << "pulled towards the middle";
}

TEST (PitchRandomRules, OtherParametersKeepTheirValueWithoutDrawing)
{
    RandomSource random (99), untouched (99);
    for (int index : { 2, 47, 48, 57, 78, 83, 130, 206 })
        EXPECT_EQ (PitchRandomRules::apply (random, {}, index, 0.37f), 0.37f) << index;
    EXPECT_EQ (random.next(), untouched.next()) << "keeping a value draws nothing";
}

TEST (PitchRandomRules, TheSameSeedGivesTheSamePatch)
{
    auto patch = [] (uint32_t seed)
    {
        RandomSource random (seed);
        std::vector<float> values;
        for (int index = 0; index < 207; ++index)
            values.push_back (PitchRandomRules::apply (random, { { 162, 1.0f } }, index, 0.5f));
        return values;
    };
    EXPECT_EQ (patch (5), patch (5));
    EXPECT_NE (patch (5), patch (6));
}

TEST (PitchRandomRules, TheKernelDrawsFromItsRandomisingGeneratorNotTheAudioOne)
{
    auto k = std::make_unique<PitchDSPKernel>();
    k->getRandomiseSource().setSeed (42);
    RandomSource audioBefore = k->getRandom();
    RandomSource expected (42);

    const float v = k->randomiseParameter ({}, 1, 0.0f);
    EXPECT_FLOAT_EQ (v, PitchRandomRules::apply (expected, {}, 1, 0.0f));
    EXPECT_EQ (k->getRandom().next(), audioBefore.next()) << "the audio thread's generator was used";
}
