// SPDX-License-Identifier: GPL-3.0-or-later
// Fences wrong value texts, wrong range conversions, and typed text read back in another unit than the one shown ("250ms" on a rate is 4 Hz, not 250 Hz).
#include "core/params/Parameter.h"
#include "core/params/PitchParameterList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Builds a bare Parameter at index 0 with an empty extra list and its default at the range
// minimum, so each text case depends only on the range, the type and the scale.
Parameter makeParameter (float min, float max, int type, float scale = 1.0f)
{
    return Parameter (0, "Test", ParameterRange (min, max, type, {}, scale), min, 0);
}

TEST (ParameterText, TextsByType)
{
    using namespace ParameterType;
    struct Case
    {
        float min, max;
        int type;
        float value;
        const char* text;
    };
    // Worked cases: milliseconds switch to seconds at 1000 ("999ms", then "1.0s"); a rate of 4 is
    // shown as its period 1/4 s, or "250ms", and 0.015625 as "64.0s"; plain ranges inside -1..1
    // drop the leading zero; onOff turns on between 0.4 and 0.6; percent -12.4 shows "-12".
    const Case cases[] = {
        { 0, 4000, milliseconds, 999, "999ms" },
        { 0, 4000, milliseconds, 1000, "1.0s" },
        { 0, 4000, milliseconds, 1500, "1.5s" },
        { 0, 4000, milliseconds, 20, "20ms" },
        { 0.015625f, 40, rate, 1, "1.0s" },
        { 0.015625f, 40, rate, 0.5f, "2.0s" },
        { 0.015625f, 40, rate, 4, "250ms" },
        { 0.015625f, 40, rate, 40, "25ms" },
        { 0.015625f, 40, rate, 0.015625f, "64.0s" },
        { -0.98f, 0.98f, plain, 0, ".00" },
        { -0.98f, 0.98f, plain, 0.5f, ".50" },
        { -0.98f, 0.98f, plain, -0.25f, "-.25" },
        { -12, 12, plain, 3.25f, "3.2" },
        { 0, 1, onOff, 0.4f, "Off" },
        { 0, 1, onOff, 0.6f, "On" },
        { -180, 180, degrees, -90, "-90\xc2\xb0" },
        { 0, 100, percent, 50, "50%" },
        { -100, 100, percent, -12.4f, "-12%" },
        { -60, 0, decibels, -6, "-6dB" },
        { -20, 20, decibels, 20, "20dB" },
        { 0, 31, integer, 7, "7" },
    };
    for (const auto& c : cases)
    {
        const auto p = makeParameter (c.min, c.max, c.type);
        EXPECT_EQ (p.getText (c.value), c.text) << c.value;
    }
}

TEST (ParameterText, SyncRatioTexts)
{
    // Ratios are given as numerator and denominator: {4, 1} reads "4bars", {0, 1} reads "Off" and
    // {5, 16} reads "5/16".
    SyncRateRange range ({ { 4, 1 }, { 1, 1 }, { 1, 16 }, { 0, 1 }, { 128, 1 }, { 5, 16 } }, false, { ParameterFlag::savedAsText });
    SyncRateParameter p (0, "Rate", range, { 1, 16 }, 0);
    EXPECT_EQ (p.getText (0), "4bars");
    EXPECT_EQ (p.getText (1), "1bar");
    EXPECT_EQ (p.getText (2), "1/16");
    EXPECT_EQ (p.getText (3), "Off");
    EXPECT_EQ (p.getText (4), "128bars");
    EXPECT_EQ (p.getText (5), "5/16");
    // The default is given as the ratio {1, 16} and is stored as its position in the list, 2.
    EXPECT_EQ (p.defaultValue, 2.0f);
    // Out-of-range and non-finite indices read the nearest ratio instead of failing.
    EXPECT_EQ (p.getText (99), "5/16");
    EXPECT_EQ (p.getText (-3), "4bars");
    // NaN is treated like a value below the range and reads the first ratio.
    EXPECT_EQ (p.getText (std::numeric_limits<float>::quiet_NaN()), "4bars");

    // Passing true reverses the given order, so the list starts at 1/4 and its values rise from
    // 0.25 to 1.
    SyncRateRange reversed ({ { 1, 1 }, { 1, 2 }, { 1, 4 } }, true, {});
    EXPECT_EQ (reversed.ratios.front(), TempoRatio (1, 4));
    EXPECT_FLOAT_EQ (reversed.valueList.front(), 0.25f);
    EXPECT_FLOAT_EQ (reversed.valueList.back(), 1.0f);
}

TEST (ParameterText, ChoiceAndNoteTexts)
{
    PitchParameterList list;
    struct Case
    {
        int index;
        float value;
        const char* text;
    };
    // Indices used: 47 Scale, 48 Key, 34 SlideMode, 39 DispatchMode, 52 ArpSyncMode, 57
    // ArpPlayMode, 66 MidiPolyMode, 81 Voice1PitchShiftingMode, 124 Lfo1SyncMode, 164
    // SequencerMotionMode, 168 steps per beat, 83 Voice1Note, 134 Lfo1Destination1 and 3
    // ModWheelDestination1.
    const Case cases[] = {
        { 47, 0, "Chromatic" },
        { 47, 6, "Minor Pentatonic" },
        { 48, 1, "C#/Db" },
        { 48, 11, "B" },
        { 34, 0, "Absolute" },
        { 39, 2, "Random" },
        { 52, 2, "Beat" },
        { 57, 3, "Up & Down" },
        { 57, 15, "Random Once" },
        { 66, 0, "Mono" },
        { 81, 1, "Flatten" },
        { 124, 1, "Sync" },
        { 164, 2, "Note Jump" },
        { 164, 3, "Note Reset" },
        { 168, 7, "1/8T" },
        { 168, 0, "Off" },
        { 83, 60, "C4" },
        { 83, 69, "A4" },
        { 83, 61, "C#4" },
        { 83, 36, "C2" },
        { 83, 84, "C6" },
        { 134, 0, "None" },
        { 134, 51, "DryWet" },
        { 3, 72, "SequencerAmount2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (list.getParameter (c.index)->getText (c.value), c.text) << c.index << " " << c.value;

    std::string text;
    // These name functions fill the given string instead of returning one.
    stepRateNames (text, 7);
    EXPECT_EQ (text, "1/8T");
    scaleNames (text, 6);
    EXPECT_EQ (text, "Minor Pentatonic");
    // Note 60 is C4, so the octave is the note divided by 12, minus 1: 0 gives C-1, and 127 = 10 ×
    // 12 + 7 gives G9.
    noteNumberText (text, 0);
    EXPECT_EQ (text, "C-1");
    noteNumberText (text, 127);
    EXPECT_EQ (text, "G9");
    noteNumberText (text, 11);
    EXPECT_EQ (text, "B-1");
    keyNames (text, 99); // outside the list: the nearest entry, never a crash
    EXPECT_EQ (text, "B");
}

TEST (ParameterText, FormatNumberDropsTheLeadingZeroOnlyForSmallRanges)
{
    // The range -0.98..0.98 drops the zero, while -1..1 counts as wide and keeps it.
    const auto small = makeParameter (-0.98f, 0.98f, ParameterType::plain);
    EXPECT_EQ (small.formatNumber (0.25f, 0), ".25");
    EXPECT_EQ (small.formatNumber (-0.5f, 1), "-.50");
    const auto wide = makeParameter (-1, 1, ParameterType::plain);
    EXPECT_EQ (wide.formatNumber (0.25f, 2), "0.25");
}

// Cube trace: 0 + 200 × 0.5³ = 25, and the cube root of 25/200 gives back 0.5. Square-root trace:
// -60 + 60 × √0.25 = -30, and ((-30 + 60)/60)² = 0.25.
TEST (ParameterConversions, CubeAndSquareRootPairs)
{
    std::vector<float> v { 0.0f, 0.5f, 1.0f };
    cubeToPlain (0, 200, v.data(), 3);
    EXPECT_FLOAT_EQ (v[0], 0.0f);
    EXPECT_FLOAT_EQ (v[1], 25.0f);
    EXPECT_FLOAT_EQ (v[2], 200.0f);
    float x = 25.0f;
    cubeRootToNormalised (0, 200, &x, 1);
    EXPECT_NEAR (x, 0.5f, 1e-6f);

    v = { 0.0f, 0.25f, 1.0f };
    sqrtToPlain (-60, 0, v.data(), 3);
    EXPECT_FLOAT_EQ (v[0], -60.0f);
    EXPECT_FLOAT_EQ (v[1], -30.0f);
    EXPECT_FLOAT_EQ (v[2], 0.0f);
    x = -30.0f;
    squareToNormalised (-60, 0, &x, 1);
    EXPECT_FLOAT_EQ (x, 0.25f);
}

// Out-of-range input is clamped: below the range or -inf gives 0, above it or inf gives 1, and NaN
// gives 0, the bottom.
TEST (ParameterConversions, InputsOutsideTheRangeNaNIncludedStayInside)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> plain { -5.0f, 500.0f, nan, inf, -inf };
    auto n = plain;
    cubeRootToNormalised (0, 200, n.data(), (int) n.size());
    const float expectedNormalised[] = { 0, 1, 0, 1, 0 };
    for (size_t i = 0; i < n.size(); ++i)
        EXPECT_EQ (n[i], expectedNormalised[i]) << i;

    n = plain;
    squareToNormalised (-60, 0, n.data(), (int) n.size());
    for (float value : n)
        EXPECT_TRUE (value >= 0.0f && value <= 1.0f);

    // The plain side clamps the same way: -1 and NaN give the minimum 20, and 2 gives the maximum
    // 4000.
    std::vector<float> normalised { -1.0f, 2.0f, nan };
    cubeToPlain (20, 4000, normalised.data(), 3);
    EXPECT_EQ (normalised[0], 20.0f);
    EXPECT_EQ (normalised[1], 4000.0f);
    EXPECT_EQ (normalised[2], 20.0f);
}

TEST (ParameterConversions, SquareLawPairTreatsEverySampleAlikeWhateverItsPlaceInTheBlock)
{
    // Blocks run several samples at a time; a sample converted alone takes the one-by-one
    // way. Both must give the same bits, out-of-range and NaN inputs included.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> normalised { nan, -0.0f, 0.0f, -1.0f, 1e-30f, 0.3f, 1.0f, 1.5f, inf, -inf, 0.999f };
    const std::vector<float> plain { nan, -60.0f, -61.0f, 0.0f, 3.0f, -0.0f, -17.5f, inf, -inf, -59.99f, -1e-30f };
    // The bit comparison tells -0.0 from 0.0 and fails on NaN against anything, where EXPECT_EQ
    // would treat the zeros as equal.
    const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };

    struct Case
    {
        const char* name;
        void (*convert) (float, float, float*, int);
        const std::vector<float>& inputs;
        float lowest, highest;
    };
    // Each conversion runs once over the whole block and once per sample, then every output is
    // checked against the other form and against [lowest, highest].
    for (const Case& c : { Case { "sqrtToPlain", sqrtToPlain, normalised, -60.0f, 0.0f },
                           Case { "squareToNormalised", squareToNormalised, plain, 0.0f, 1.0f } })
    {
        auto block = c.inputs;
        c.convert (-60.0f, 0.0f, block.data(), (int) block.size());
        for (size_t i = 0; i < block.size(); ++i)
        {
            float alone = c.inputs[i];
            c.convert (-60.0f, 0.0f, &alone, 1);
            EXPECT_TRUE (sameBits (block[i], alone)) << c.name << " sample " << i << ": " << block[i] << " vs " << alone;
            // A NaN output fails this check, because every comparison with NaN is false.
            EXPECT_TRUE (block[i] >= c.lowest && block[i] <= c.highest) << c.name << " sample " << i;
        }
    }
    // NaN is held at the bottom of the range, as the rest of the conversions hold it.
    float x = nan;
    sqrtToPlain (-60.0f, 0.0f, &x, 1);
    EXPECT_EQ (x, -60.0f);
}

TEST (ParameterConversions, FrequenciesMoveEvenlyOnTheNoteScale)
{
    // 55..880 Hz is four octaves: a quarter of the way is one octave up.
    std::vector<float> v { 0.0f, 0.25f, 0.5f, 1.0f, std::numeric_limits<float>::quiet_NaN() };
    // Trace: 55 × 2^(4 × 0.25) = 110 and 55 × 2^(4 × 0.5) = 220; NaN falls to the bottom, 55.
    frequencyToPlain (55.0f, 880.0f, v.data(), (int) v.size());
    EXPECT_NEAR (v[0], 55.0f, 1e-3f);
    EXPECT_NEAR (v[1], 110.0f, 1e-3f);
    EXPECT_NEAR (v[2], 220.0f, 2e-3f);
    EXPECT_NEAR (v[3], 880.0f, 1e-2f);
    EXPECT_NEAR (v[4], 55.0f, 1e-3f);

    std::vector<float> hz { 110.0f, 440.0f, 10.0f, 5000.0f };
    // Inverse trace: log2(110/55)/4 = 0.25 and log2(440/55)/4 = 0.75; 10 Hz and 5000 Hz clamp to 0
    // and 1.
    frequencyToNormalised (55.0f, 880.0f, hz.data(), (int) hz.size());
    EXPECT_NEAR (hz[0], 0.25f, 1e-5f);
    EXPECT_NEAR (hz[1], 0.75f, 1e-5f);
    EXPECT_EQ (hz[2], 0.0f);
    EXPECT_EQ (hz[3], 1.0f);
}

TEST (ParameterConversions, LongBlocksConvertWholly)
{
    // 5000 samples make a block far longer than any short run, and both ends must be converted to
    // 8.
    std::vector<float> v (5000, 1.0f);
    cubeToPlain (0, 8, v.data(), (int) v.size());
    EXPECT_EQ (v.front(), 8.0f);
    EXPECT_EQ (v.back(), 8.0f);
}

TEST (ParameterConversions, RoundTripThroughTheParameter)
{
    PitchParameterList list;
    // Every host parameter must map each normalised value into its own range and back within 2e-4,
    // whichever map it uses.
    for (auto* p : list.getParameters())
    {
        for (float n : { 0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 1.0f })
        {
            const float plain = p->toPlainValue (n);
            EXPECT_GE (plain, p->minimum) << p->id;
            EXPECT_LE (plain, p->maximum) << p->id;
            EXPECT_NEAR (p->toNormalisedValue (plain), n, 2e-4f) << p->id << " at " << n;
        }
    }
}

TEST (ParameterText, NearestValueIndex)
{
    ParameterRange range (0, 2, ParameterType::integer, {});
    range.valueList = { 0.0625f, 0.125f, 0.25f };
    Parameter p (0, "List", range, 0, 0);
    // The result is an index returned as a float: 0.2 lies 0.05 from 0.25 and 0.075 from 0.125, so
    // it picks 2; 5.0 lies past the end and also picks 2.
    EXPECT_EQ (p.nearestValueIndex (0.2f, 0), 2.0f);
    EXPECT_EQ (p.nearestValueIndex (0.125f, 0), 1.0f);
    EXPECT_EQ (p.nearestValueIndex (0.25f, 2), 2.0f);
    EXPECT_EQ (p.nearestValueIndex (5.0f, 0), 2.0f);
    EXPECT_EQ (p.nearestValueIndex (0.1f, 99.0f), 1.0f); // a hint outside the list is ignored

    ParameterRange descending (0, 2, ParameterType::integer, {});
    descending.valueList = { 4.0f, 2.0f, 1.0f };
    Parameter q (0, "Down", descending, 0, 0);
    // In a descending list, 1.9 lies nearest 2.0, at index 1.
    EXPECT_EQ (q.nearestValueIndex (1.9f, 0), 1.0f);
}

TEST (ParameterTextInput, TypedTextReadsBackThroughTheShownText)
{
    PitchParameterList list;
    struct Case
    {
        const char* id;
        const char* text;
        float value;
    };
    // Traces: "250ms" on a rate is a period of 0.25 s, or 4 Hz, and "500" is 500 ms, or 2 Hz;
    // "1.5s" on a millisecond slot is 1500; choice names match regardless of case; integers are
    // rounded and clamped, so 3.6 gives 4 and -40 gives -12.
    const Case cases[] = {
        { "Lfo1FreeRate", "250ms", 4.0f }, // a rate is shown as its period
        { "Lfo1FreeRate", "2.0s", 0.5f },
        { "Lfo1FreeRate", "2 s", 0.5f },
        { "Lfo1FreeRate", "500", 2.0f },      // a bare number is in the unit shown: ms
        { "Lfo1FreeRate", "8Hz", 8.0f },      // a frequency must say so
        { "Lfo1FreeRate", "1000 Hz", 40.0f }, // held inside the range
        { "ArpFreeRate", "1.5s", 1500.0f },
        { "ArpFreeRate", "300ms", 300.0f },
        { "ArpFreeRate", "300", 300.0f },
        { "MidiAttack", "10000", 4000.0f },
        { "DryWet", "50%", 50.0f },
        { "OutputGain", "-6dB", -6.0f },
        { "OutputGain", "-6 dB", -6.0f },
        { "MidiStereo", "-90\xc2\xb0", -90.0f },
        { "ModWheelCurve", ".25", 0.25f },
        { "ModWheelCurve", "-.5", -0.5f },
        { "Scale", "Minor Pentatonic", 6.0f },
        { "Scale", "natural minor", 2.0f },
        { "Key", "F#/Gb", 6.0f },
        { "Voice1Note", "A4", 69.0f },
        { "Voice1Note", "c#4", 61.0f },
        { "Voice1Note", "64", 64.0f },
        { "Voice1Note", "C8", 60.0f }, // a name outside the range means nothing: default
        { "ArpSyncRate", "1/16", 3.0f },
        { "ArpSyncRate", "4bars", 15.0f },
        { "Lfo1SyncRate", "1 bar", 7.0f },
        { "SequencerStepsPerBeat", "1/8T", 7.0f },
        { "Voice1Pitch", "3.6", 4.0f }, // integers are rounded
        { "Voice1Pitch", "-40", -12.0f },
        { "ArpState", "On", 1.0f },
        { "ArpState", "off", 0.0f },
        { "Lfo1Destination1", "Voice2Pan", 31.0f },
        { "DryWet", "nonsense", 100.0f }, // text that means nothing gives the default
        { "DryWet", "nan", 100.0f },
        { "DryWet", "inf", 100.0f },
    };
    for (const auto& c : cases)
    {
        auto* p = list.getParameter (list.findIndex (c.id));
        ASSERT_NE (p, nullptr) << c.id;
        EXPECT_NEAR (p->getValueForText (c.text), c.value, 1e-4f) << c.id << " \"" << c.text << "\"";
    }
}

// Checks through the text rather than the number, because the shown text rounds and an exact
// numeric match would fail.
TEST (ParameterTextInput, EveryShownTextReadsBackToItsValue)
{
    PitchParameterList list;
    for (auto* p : list.getParameters())
    {
        for (float n : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        {
            // The value is constrained first, so integer and list slots start from a value they
            // can actually show.
            const float value = p->constrain (p->toPlainValue (n));
            const auto text = p->getText (value);
            const float back = p->getValueForText (text);
            // The text rounds; reading it back lands on the value the text shows.
            EXPECT_EQ (p->getText (back), text) << p->id << " " << value;
        }
    }
}
} // namespace
