// SPDX-License-Identifier: GPL-3.0-or-later
// The grains' window keeps the shape of sin^2 and its two halves add up to one.
#include "engine/pitch/GrainWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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
