// SPDX-License-Identifier: GPL-3.0-or-later
// The grains' window keeps the shape of sin^2 and its two halves add up to one.
#include "engine/pitch/GrainWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

TEST (GrainWindow, FollowsSinSquaredWellBelowAudibility)
{
    double worst = 0.0;
    for (int i = 0; i <= 200000; ++i)
    {
        const double u = (double) i / 200000.0;
        const double expected = std::pow (std::sin (u * 1.5707963267948966), 2.0);
        worst = std::max (worst, std::abs ((double) GrainWindow::half ((float) u) - expected));
    }
    EXPECT_LT (worst, 3.0e-7); // below -130 dB of a full-scale grain
}

TEST (GrainWindow, EndsAtSilenceAndPeaksAtOne)
{
    EXPECT_NEAR (GrainWindow::half (0.0f), 0.0f, 1.0e-7f);
    EXPECT_NEAR (GrainWindow::half (1.0f), 1.0f, 1.0e-7f);
}

TEST (GrainWindow, FallingHalfOfOneGrainAndRisingHalfOfTheNextSumToOne)
{
    // Grains one period apart overlap by a half window each: their sum must stay flat.
    for (int period : { 7, 64, 441, 1200 })
        for (int t = 0; t <= period; ++t)
        {
            const float u = (float) t / (float) period;
            EXPECT_NEAR (GrainWindow::half (u) + GrainWindow::half (1.0f - u), 1.0f, 3.0e-7f) << period << " " << t;
        }
}

#if DK_GRAIN_WINDOW_FOUR
TEST (GrainWindow, FourAtOnceHoldEachValueTheOneAtATimeStepsGive)
{
    // The sine level's window for every grain length up to past the longest, its positions
    // taken in double, compared by their bits.
    const auto bits = [] (float v) {
        uint32_t b = 0;
        std::memcpy (&b, &v, sizeof b);
        return b;
    };
    for (int half = 4; half <= 4096; half += half < 600 ? 1 : 37)
    {
        const double per = 1.0 / (double) half;
        GrainWindow::FourDoubles at { 0.0, 1.0, 2.0, 3.0 };
        for (int i = 0; i + 4 <= half; i += 4, at += 4.0)
        {
            const GrainWindow::Four four = GrainWindow::halfOfFourFromDoubles (at, per);
            for (int l = 0; l < 4; ++l)
                ASSERT_EQ (bits (four[l]), bits (GrainWindow::half ((float) (1.0 - (double) (i + l) * per)))) << "half " << half << ", " << i + l;
        }
    }
}
#endif
