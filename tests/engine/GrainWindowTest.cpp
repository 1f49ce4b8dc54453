// The grains' table window keeps the shape of sin^2 over a grain and past its end.
#include "engine/pitch/GrainWindow.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (GrainWindow, FollowsSinSquaredWellBelowAudibility)
{
    // Rising and falling halves, the peak, and phases a grain reaches when read past its end.
    double worst = 0.0;
    for (int i = 0; i <= 400000; ++i)
    {
        const double phase = 4.0 * 3.14159265358979323846 * (double) i / 400000.0 + 1.0e-4 * (double) (i % 7);
        const double expected = std::pow (std::sin (phase), 2.0);
        worst = std::max (worst, std::abs ((double) GrainWindow::sinSquared ((float) phase) - expected));
    }
    EXPECT_LT (worst, 3.0e-6); // below -110 dB of a full-scale grain
}

TEST (GrainWindow, EndsAtSilenceAndPeaksAtOne)
{
    EXPECT_FLOAT_EQ (GrainWindow::sinSquared (0.0f), 0.0f);
    EXPECT_NEAR (GrainWindow::sinSquared (1.5707963f), 1.0f, 1.0e-6f);
    EXPECT_NEAR (GrainWindow::sinSquared (3.1415927f), 0.0f, 1.0e-6f);
}
