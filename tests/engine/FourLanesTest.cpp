// SPDX-License-Identifier: GPL-3.0-or-later
// Fences eight-sample steps whose sums differ from the four-sample steps they stand for.
#include "engine/pitch/FourLanes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#if DK_EIGHT_LANES
TEST (FourLanes, EightSamplesAStepGiveTheFourLaneSumsToTheBit)
{
    // A reversed window times samples, summed and its largest magnitude taken, over every
    // whole number of eight-sample steps: four at a time as the grains' sums run, then
    // eight at a time with each half taken in the steps' order.
    std::mt19937 gen (5u);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    for (const int steps : { 1, 2, 3, 7, 40 })
    {
        const int n = 8 * steps;
        std::vector<float> samples ((size_t) n), window ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            samples[(size_t) i] = value (gen) * 1000.0f;
            window[(size_t) i] = value (gen);
        }
        FourLanes fourSums = FourLanes::all (0.0f), fourPeaks = fourSums, eightSums = fourSums, eightPeaks = fourSums;
        for (int i = 0; i < n; i += 4)
        {
            // The eight-wide read of window at i reversed holds window[i + 7] .. window[i].
            const int from = i % 8 == 0 ? i + 4 : i - 4;
            const FourLanes terms = FourLanes::loadReversed (window.data() + from) * FourLanes::load (samples.data() + i);
            fourSums = fourSums + terms;
            fourPeaks = max (fourPeaks, abs (terms));
        }
        for (int i = 0; i < n; i += 8)
        {
            const EightLanes terms = EightLanes::loadReversed (window.data() + i) * EightLanes::load (samples.data() + i);
            eightSums = eightSums + terms.low();
            eightSums = eightSums + terms.high();
            eightPeaks = max (eightPeaks, abs (terms.low()));
            eightPeaks = max (eightPeaks, abs (terms.high()));
        }
        const float sums[2] = { fourSums.sum(), eightSums.sum() }, peaks[2] = { fourPeaks.highest(), eightPeaks.highest() };
        EXPECT_EQ (0, std::memcmp (&sums[0], &sums[1], sizeof (float))) << steps << " steps: " << sums[0] << " against " << sums[1];
        EXPECT_EQ (0, std::memcmp (&peaks[0], &peaks[1], sizeof (float))) << steps << " steps";
    }
}
#endif
