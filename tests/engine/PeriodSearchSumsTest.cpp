// SPDX-License-Identifier: GPL-3.0-or-later
// The sums the marks' period estimates read (a period's likeness to a later or an earlier
// one): summed several lags at a time and kept, each must equal to the last bit what the lag
// summed alone gives, whatever order the lags are asked in, or the marks would move. Likewise
// the sums the marks' search for a cycle of unlike periods reads, summed in lanes.
#include "engine/pitch/PeriodLikeness.h"
#include "engine/pitch/PitchMarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

/** The normalised cross-correlation of the stretch with the one lag samples later (or
    earlier, with step -1), each sum running over the samples in order. */
float likenessAlone (const float* stretch, int length, int lag, int step = 1)
{
    float cross = 0.0f, power = 0.0f, referencePower = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const float other = stretch[i + step * lag];
        referencePower += stretch[i] * stretch[i];
        cross += stretch[i] * other;
        power += other * other;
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
    // ends of the signal, so a sanitizer build sees any read beyond them. Forwards, and
    // backwards (each lag compared with the stretch that many samples earlier) with the
    // searches' stretches starting past their highest lag.
    const Search searches[] = { { 0, 64, 100 }, { 100, 180, 230 }, { 120, 180, 230 }, { 900, 3, 5 }, { 1500, 64, 9 }, { 2000, 300, 400 }, { 7280, 200, 520 } };
    std::mt19937 random (3);
    // In the processor's widest registers, and in four-lane ones as without AVX.
    for (const bool wide : { true, false })
        for (const bool backwards : { false, true })
        {
            PeriodLikeness likeness;
            likeness.prepare (400, wide);
            const int step = backwards ? -1 : 1;
            for (auto s : searches)
                for (int order = 0; order < 3; ++order)
                {
                    if (backwards)
                        s.start = std::min (std::max (s.start, s.highest), (int) x.size() - s.length);
                    std::vector<int> lags;
                    for (int lag = 0; lag <= s.highest; ++lag)
                        lags.push_back (lag);
                    if (order == 1)
                        std::reverse (lags.begin(), lags.end());
                    if (order == 2)
                        std::shuffle (lags.begin(), lags.end(), random);
                    const float* stretch = x.data() + s.start;
                    likeness.begin (stretch, s.length, s.highest, backwards);
                    // A search that sums the lanes from a lag it is about to ask for.
                    likeness.cover (s.highest / 3);
                    for (int lag : lags)
                        EXPECT_EQ (likeness (lag), likenessAlone (stretch, s.length, lag, step))
                            << "wide " << wide << ", backwards " << backwards << ", from " << s.start << ", order " << order << ", lag " << lag;
                    // Asked again, from what was kept.
                    for (int lag : lags)
                        EXPECT_EQ (likeness (lag), likenessAlone (stretch, s.length, lag, step))
                            << "wide " << wide << ", backwards " << backwards << ", from " << s.start << ", again, lag " << lag;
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

TEST (CycleSearchSums, EverySumEqualsItsProductsAddedInOrder)
{
    const auto x = voiceLike (8000);
    // Periods too short for the lanes to start, around where they hand over to the samples
    // they leave, and a low voice's; the lag from one period back to four, a sample either side.
    const int periods[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 33, 64, 181, 640, 1100 };
    const int start = 5000;
    for (const bool wide : { false, PitchMarkAnalysis::wideSumsAvailable() })
        for (const int period : periods)
            for (const int lag : { period, 2 * period + 1, 4 * period - 1 })
            {
                const float* a = x.data() + start;
                const float* b = a - lag;
                double shorter = 0.0, middle = 0.0, longer = 0.0, power = 0.0;
                for (int i = 0; i < period; ++i)
                {
                    shorter += (double) a[i] * (double) b[i + 1];
                    middle += (double) a[i] * (double) b[i];
                    longer += (double) a[i] * (double) b[i - 1];
                    power += (double) b[i] * (double) b[i];
                }
                const auto sums = PitchMarkAnalysis::sumsAround (a, b, period, wide);
                EXPECT_EQ (sums.shorter, shorter) << "wide " << wide << ", period " << period << ", lag " << lag;
                EXPECT_EQ (sums.middle, middle) << "wide " << wide << ", period " << period << ", lag " << lag;
                EXPECT_EQ (sums.longer, longer) << "wide " << wide << ", period " << period << ", lag " << lag;
                EXPECT_EQ (sums.power, power) << "wide " << wide << ", period " << period << ", lag " << lag;
            }
}

TEST (FirstHarmonic, AKeptTurnIsTheOneItsLengthGivesAndBuildsTheSameHarmonic)
{
    const auto x = voiceLike (4000);
    // Lengths asked again, moving by a sample, and ones that share a place among the kept
    // (a multiple of eight apart), in the order a voice's marks might ask them.
    const int lengths[] = { 180, 181, 180, 188, 180, 196, 188, 2, 3, 10, 2, 675, 683, 675, 1700, 1692, 1700, 181 };
    FirstHarmonic::Turns turns;
    const auto same = [] (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    for (const int length : lengths)
    {
        const auto kept = turns.of (length);
        const auto fresh = FirstHarmonic::turnOf (length);
        EXPECT_TRUE (same (kept.c, fresh.c) && same (kept.s, fresh.s)) << "length " << length;
        const FirstHarmonic withKept (x.data() + 2000, length, kept), plain (x.data() + 2000, length);
        EXPECT_TRUE (same (withKept.re, plain.re) && same (withKept.im, plain.im) && same (withKept.power, plain.power)
                     && same (withKept.sum, plain.sum))
            << "length " << length;
    }
}
