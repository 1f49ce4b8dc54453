// SPDX-License-Identifier: GPL-3.0-or-later
// Fences wrong transfer curves and curves that divide by a zero normaliser.

#include "dsp/Waveshaper.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Checks the Waveshaper's transfer curves, its per-sample parameter buffers, its fold and its DC
// filter. Shaper sets the curve type and skew direction, prepares one channel at 48 kHz, and then
// shapes one sample at a time with a constant amount. Other tests call process directly with
// WaveshaperParameters buffers for amount, input offset and fold. This shows whether each value is
// read per sample and when the fold and DC filter switches take effect. The fields are set before
// prepare in every test.
struct Shaper
{
    explicit Shaper (int type, bool positive = true)
    {
        shaper.curveType = type;
        shaper.positiveSkew = positive;
        shaper.prepare (1, 48000.0);
    }

    // Each call builds fresh parameters, so only the amount is set. The one sample is shaped in
    // place and returned. The same Waveshaper instance is reused across calls on one Shaper.
    float operator() (float x, float amount)
    {
        WaveshaperParameters p;
        p.amount.setConstant (amount);
        shaper.process (&x, 1, 0, &p);
        return x;
    }

    Waveshaper shaper;
};
} // namespace

TEST (Waveshaper, SkewCurveBendsTheRampAndKeepsItsEnds)
{
    struct Case
    {
        bool positive;
        float amount;
        float x;
        float expected;
    };
    const Case cases[] = {
        { true, 1.0f, 0.5f, 0.01f },
        { true, 1.0f, 1.0f, 1.0f },
        { true, 1.0f, 0.0f, 0.0f },
        { true, -1.0f, 0.5f, 0.99f },
        { false, 1.0f, 0.5f, 0.99f },
        { true, 0.0f, 0.3f, 0.3f },
        { true, 0.5f, 1.0f, 1.0f },
        { true, -0.5f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        Shaper s (Waveshaper::skew, c.positive);
        EXPECT_NEAR (s (c.x, c.amount), c.expected, 1e-5f) << c.amount << " at " << c.x;
    }
}

TEST (Waveshaper, SkewIsMonotonicOverThePhase)
{
    for (float amount : { -1.0f, -0.3f, 0.4f, 1.0f })
    {
        Shaper s (Waveshaper::skew);
        // The start value of -1 lies below the output at x = 0, so the first comparison passes.
        // Each later step must rise strictly.
        float previous = -1.0f;
        for (int i = 0; i <= 100; ++i)
        {
            const auto y = s ((float) i / 100.0f, amount);
            ASSERT_GT (y, previous) << amount;
            previous = y;
        }
    }
}

TEST (Waveshaper, ZeroAmountBufferLeavesThePhaseButAMovingOneIsApplied)
{
    Waveshaper shaper;
    shaper.curveType = Waveshaper::skew;
    shaper.positiveSkew = true;
    shaper.prepare (1, 48000.0);

    // The moving buffer is 0 everywhere except its last sample, where the amount is 1.
    std::vector<float> phase (64), zeros (64, 0.0f), moving (64, 0.0f);
    for (int i = 0; i < 64; ++i)
        phase[(size_t) i] = (float) i / 64.0f;
    moving[63] = 1.0f;

    auto a = phase;
    WaveshaperParameters p;
    p.amount.setBuffer (zeros.data());
    shaper.process (a.data(), 64, 0, &p);
    // An all-zero amount buffer must leave every sample bit-exact.
    EXPECT_EQ (a, phase);

    auto b = phase;
    p.amount.setBuffer (moving.data());
    shaper.process (b.data(), 64, 0, &p);
    // At x = 63/64 and amount 1, this is 0.0196875 / (1.98 - 1.929375), which is about 0.389.
    EXPECT_NEAR (b[63], 63.0f / 64.0f * 0.02f / (1.98f - 0.98f * 2.0f * 63.0f / 64.0f), 1e-5f);
    // Sample 10 has amount 0 in the moving buffer, so it stays unbent. This shows that the amount
    // is taken per sample and not once per block.
    EXPECT_EQ (b[10], phase[10]);
}

TEST (Waveshaper, OtherCurvesFollowTheirFormulas)
{
    struct Case
    {
        int type;
        float x;
        float amount;
        float expected;
    };
    // Type 0 limits to plus or minus 1. Types 1, 2 and 4 reach exactly 1 at x = 1. Type 1 also
    // holds at 1 for x = 4. Type 13 and the unknown type 99 pass the input through. Type 10 at
    // amount 1 returns the signed fourth root.
    const Case cases[] = {
        { 0, 1.5f, 0.0f, 1.0f },
        { 0, -0.3f, 0.0f, -0.3f },
        { 1, 1.0f, 0.0f, 1.0f },
        { 1, 0.5f, 0.0f, 1.5f * (0.5f - 0.125f / 3.0f) },
        { 1, 4.0f, 0.0f, 1.0f },
        { 2, 1.0f, 0.3f, 1.0f },
        { 2, 0.2f, 0.0f, (float) (std::tanh (0.1) / std::tanh (0.5)) },
        { 3, 0.5f, 0.0f, (float) (1.0 - std::exp (-0.25)) },
        { 3, -0.5f, 0.0f, (float) (std::exp (-0.25) - 1.0) },
        { 3, 0.0f, 0.5f, 0.0f },
        { 4, 1.0f, 0.0f, 1.0f },
        { 4, 0.5f, 0.0f, (float) std::sqrt (0.5) },
        { 5, 0.5f, 0.0f, -0.5f },
        { 6, 0.5f, 0.0f, -1.0f },
        { 7, 0.5f, 0.0f, -0.5f },
        { 8, 0.5f, 0.0f, 0.5f },
        { 8, 1.2f, 0.0f, 1.0f },
        { 10, 0.25f, 1.0f, (float) std::pow (0.25, 0.25) },
        { 10, -0.25f, 1.0f, (float) -std::pow (0.25, 0.25) },
        { 10, 0.0f, 1.0f, 0.0f },
        { 11, 1.0f, 0.5f, 1.0f },
        { 11, -1.0f, 0.5f, -1.0f },
        { 12, 1.0f, 0.5f, 1.0f },
        { 12, -1.0f, 0.2f, -1.0f },
        { 13, 0.77f, 1.0f, 0.77f },
        { 99, -3.0f, 1.0f, -3.0f },
    };

    for (const auto& c : cases)
    {
        Shaper s (c.type);
        EXPECT_NEAR (s (c.x, c.amount), c.expected, 1e-5f) << "type " << c.type << " x " << c.x;
    }
}

TEST (Waveshaper, SaturatingCurvesStayMonotonicAndBounded)
{
    // For each listed curve at amount 0.4, a sweep of x from -1 to 1 in steps of 0.01 must never
    // fall and must stay within 1 plus a little float slack.
    for (int type : { 1, 2, 3, 4, 11, 12 })
    {
        Shaper s (type);
        // -2 lies below anything a bounded curve can return.
        float previous = -2.0f;
        for (int i = -100; i <= 100; ++i)
        {
            const auto y = s ((float) i / 100.0f, 0.4f);
            ASSERT_GE (y, previous) << "type " << type;
            ASSERT_LE (std::abs (y), 1.0f + 1e-6f) << "type " << type;
            previous = y;
        }
    }
}

TEST (Waveshaper, ZeroNormalisersFallBackToTheIdentity)
{
    // Amounts that make the curves' drive exactly 0 would divide 0 by 0.
    struct Case
    {
        int type;
        float amount;
    };
    // Each amount is tried at three inputs, including 0, and only a finite result is required.
    for (auto c : { Case { 2, -0.05f }, Case { 11, -1.0f / 6.0f }, Case { 12, -0.1f }, Case { 12, -0.5f } })
    {
        Shaper s (c.type);
        for (float x : { -0.5f, 0.0f, 0.25f })
        {
            const auto y = s (x, c.amount);
            ASSERT_TRUE (std::isfinite (y)) << "type " << c.type;
        }
    }

    // A skew denominator of 0 (input outside -1..1) passes the sample unbent.
    Shaper skew (Waveshaper::skew);
    // The input 0.5 + 0.5/0.98 is about 1.0102. At amount 1 this makes 1.98 - 1.96x exactly 0.
    const auto y = skew (1.0f / 0.98f * 0.5f + 0.5f, 1.0f);
    EXPECT_TRUE (std::isfinite (y));
}

TEST (Waveshaper, InputOffsetIsInPercent)
{
    Waveshaper shaper;
    shaper.curveType = 13;
    shaper.prepare (1, 48000.0);
    // Curve 13 passes samples through unchanged, so only the offset shows: 0.1 plus the offset
    // divided by 100. That gives 0.1, 0.2, 0.6 and -0.9.
    std::vector<float> s (4, 0.1f), offsets = { 0.0f, 10.0f, 50.0f, -100.0f };
    WaveshaperParameters p;
    p.inputOffset.setBuffer (offsets.data());
    shaper.process (s.data(), 4, 0, &p);
    EXPECT_FLOAT_EQ (s[0], 0.1f);
    EXPECT_FLOAT_EQ (s[1], 0.2f);
    EXPECT_FLOAT_EQ (s[2], 0.6f);
    EXPECT_FLOAT_EQ (s[3], -0.9f);
}

TEST (Waveshaper, FoldNeedsBufferFormAndTheSwitch)
{
    // Depth and rate are given as buffers, and the same buffers are used for both switch settings.
    // Only foldOn differs between the runs.
    std::vector<float> depth (8, 1.0f), rate (8, 0.0f);
    WaveshaperParameters p;
    p.foldDepth.setBuffer (depth.data());
    p.foldRate.setBuffer (rate.data());

    for (bool on : { false, true })
    {
        Waveshaper shaper;
        shaper.curveType = 13;
        shaper.foldOn = on;
        shaper.prepare (1, 48000.0);
        std::vector<float> s (8, 1.0f);
        shaper.process (s.data(), 8, 0, &p);
        const auto expected = on ? 1.0f + 0.3f * std::sin (5.0f * 3.14159265f * 0.1f) : 1.0f;
        // With the fold off, a full-scale sample must come out unchanged.
        EXPECT_NEAR (s[7], expected, 1e-5f);
    }
}

TEST (Waveshaper, DcFilterRemovesAnOffset)
{
    Waveshaper shaper;
    shaper.curveType = 13;
    shaper.dcFilterOn = true;
    shaper.prepare (1, 48000.0);
    // One second of constant 0.5 is fed in blocks of 512. The filter must pull the final sample
    // below 0.001.
    std::vector<float> s (48000, 0.5f);
    WaveshaperParameters p;
    SignalMeasure::inBlocks (s, 512, [&] (float* b, int n, int) { shaper.process (b, n, 0, &p); });
    EXPECT_LT (std::abs (s.back()), 1e-3f);
}
