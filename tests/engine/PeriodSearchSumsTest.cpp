// SPDX-License-Identifier: GPL-3.0-or-later
// The sums the marks' period searches read (a period's likeness to a later one, its product
// with the one before): summed several lags at a time and kept, each must equal to the last
// bit what the lag summed alone gives, whatever order the lags are asked in, or the marks
// would move.
#include "engine/pitch/LagProducts.h"
#include "engine/pitch/PeriodLikeness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
/** A voice-like wave: a few harmonics of a wandering period, and a little noise. */
std::vector<float> voiceLike (int n)
{
    std::vector<float> x ((size_t) n);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        phase += 2.0 * 3.14159265358979 / (180.0 + 15.0 * std::sin (i * 0.001));
        x[(size_t) i] = (float) (0.6 * std::sin (phase) + 0.25 * std::sin (2.0 * phase + 0.3) + 0.1 * std::sin (3.0 * phase)) + noise (random);
    }
    return x;
}

/** The normalised cross-correlation of the stretch with the one lag samples later, each
    sum running over the samples in order. */
float likenessAlone (const float* stretch, int length, int lag)
{
    float cross = 0.0f, power = 0.0f, referencePower = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        referencePower += stretch[i] * stretch[i];
        cross += stretch[i] * stretch[i + lag];
        power += stretch[i + lag] * stretch[i + lag];
    }
    return power > 0.0f && referencePower > 0.0f ? cross / std::sqrt (power * referencePower) : 0.0f;
}
} // namespace

TEST (PeriodLikeness, EveryLagEqualsItsSumAloneInAnyOrderOfAsking)
{
    const auto x = voiceLike (8000);
    struct Search
    {
        int start, length, highest;
    };
    // Searches one after another on the same object (a value kept from an earlier search
    // must not be taken), stretches shorter and longer than the lanes, highest lags below
    // the lanes, at the room prepared, and beyond it; the first and the last reach the
    // ends of the signal, so a sanitizer build sees any read beyond them.
    const Search searches[] = { { 0, 64, 100 }, { 100, 180, 230 }, { 120, 180, 230 }, { 900, 3, 5 }, { 1500, 64, 9 }, { 2000, 300, 400 }, { 7280, 200, 520 } };
    std::mt19937 random (3);
    // In the processor's widest registers, and in four-lane ones as without AVX.
    for (const bool wide : { true, false })
    {
        PeriodLikeness likeness;
        likeness.prepare (400, wide);
        for (const auto& s : searches)
            for (int order = 0; order < 3; ++order)
            {
                std::vector<int> lags;
                for (int lag = 0; lag <= s.highest; ++lag)
                    lags.push_back (lag);
                if (order == 1)
                    std::reverse (lags.begin(), lags.end());
                if (order == 2)
                    std::shuffle (lags.begin(), lags.end(), random);
                const float* stretch = x.data() + s.start;
                likeness.begin (stretch, s.length, s.highest);
                for (int lag : lags)
                    EXPECT_EQ (likeness (lag), likenessAlone (stretch, s.length, lag)) << "wide " << wide << ", from " << s.start << ", order " << order << ", lag " << lag;
                // Asked again, from what was kept.
                for (int lag : lags)
                    EXPECT_EQ (likeness (lag), likenessAlone (stretch, s.length, lag)) << "wide " << wide << ", from " << s.start << ", again, lag " << lag;
            }
    }
}

TEST (PeriodLikeness, OneAtASinesPeriodMinusOneAtItsHalfAndZeroOnSilence)
{
    const int period = 96;
    std::vector<float> sine (4 * period), silence (4 * period, 0.0f);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (2.0 * 3.14159265358979 * (double) i / period);
    PeriodLikeness likeness;
    likeness.prepare (2 * period);
    likeness.begin (sine.data(), period, 2 * period);
    EXPECT_NEAR (likeness (period), 1.0f, 1.0e-5f);
    EXPECT_NEAR (likeness (period / 2), -1.0f, 1.0e-5f);
    EXPECT_NEAR (likeness (period / 4), 0.0f, 1.0e-5f);
    likeness.begin (silence.data(), period, 2 * period);
    EXPECT_EQ (likeness (period), 0.0f);
}

TEST (LagProducts, ASearchWalkingUpTheLagsSumsEachAsAlone)
{
    // The highest lags read the signal from its first sample to its last (the eight from
    // highest - 7 as one group), so a sanitizer build sees any read beyond either end.
    const auto x = voiceLike (5000);
    const int end = 5000;
    // From lags a whole number of quads long and not, up to the highest the search may
    // read (the last few summed alone), and a search started afresh at a lag below the last.
    // In AVX registers where the processor has them, and in four-lane ones as without.
    for (const bool wide : { true, false })
        for (int highest : { 2, 5, 97, 1000, 2500 })
            for (int from : { 2, 3, 4, 7, 50, highest - 7 })
            {
                if (from < 2 || from > highest)
                    continue;
                LagProducts products;
                products.begin (x.data(), end, highest, wide);
                for (int lag = from; lag <= highest; lag += lag % 7 == 0 ? 2 : 1)
                    EXPECT_EQ (products (lag), LagProducts::at (x.data(), end, lag)) << "wide " << wide << ", highest " << highest << ", lag " << lag;
                EXPECT_EQ (products (from), LagProducts::at (x.data(), end, from)) << "wide " << wide << ", highest " << highest << ", back at " << from;
            }
}

TEST (LagProducts, IsTheProductOfAPeriodWithTheOneBefore)
{
    const auto x = voiceLike (3000);
    for (int lag : { 2, 3, 180, 361 })
    {
        double product = 0.0, scale = 0.0;
        for (int i = 2000 - 2 * lag; i < 2000 - lag; ++i)
        {
            product += (double) x[(size_t) i] * (double) x[(size_t) (i + lag)];
            scale += std::abs ((double) x[(size_t) i] * (double) x[(size_t) (i + lag)]);
        }
        EXPECT_NEAR (LagProducts::at (x.data(), 2000, lag), product, 1.0e-6 * scale) << lag;
    }
}
