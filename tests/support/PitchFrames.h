// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Frame-by-frame pitch by the normalised square difference of a frame with itself one
// lag later, searched over a band of lags the caller expects: time-domain, and sharing
// nothing with the engine's spectral tracker, so the two cannot be wrong together.

#include "support/TestSignals.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace dktest
{
/** The pitch (Hz) of x around sample centre, searched between lowHz and highHz; 0 when
    the frame is silent, too near the signal's ends, or not clearly periodic. */
inline double framePitch (const std::vector<float>& x, size_t centre, double sampleRate, double lowHz, double highHz,
                          double minimumClarity = 0.8)
{
    const int shortest = std::max (2, (int) std::floor (sampleRate / highHz));
    const int longest = (int) std::ceil (sampleRate / lowHz) + 1;
    // About 20 ms, and never under two of the longest periods.
    const int span = std::max ((int) (0.02 * sampleRate), 2 * longest);
    const long first = (long) centre - (span + longest) / 2 - 1;
    if (first < 0 || (size_t) (first + span + longest + 2) >= x.size())
        return 0.0;

    std::vector<double> clarity ((size_t) (longest + 2), 0.0);
    for (int lag = shortest - 1; lag <= longest + 1; ++lag)
    {
        const long from = (long) centre - (span + lag) / 2;
        double cross = 0.0, energy = 0.0;
        for (long i = from; i < from + span; ++i)
        {
            const double a = x[(size_t) i], b = x[(size_t) (i + lag)];
            cross += a * b;
            energy += a * a + b * b;
        }
        clarity[(size_t) lag] = energy > 1.0e-12 ? 2.0 * cross / energy : 0.0;
    }

    int best = -1;
    for (int lag = shortest; lag <= longest; ++lag)
        if (clarity[(size_t) lag] >= clarity[(size_t) lag - 1] && clarity[(size_t) lag] >= clarity[(size_t) lag + 1]
            && (best < 0 || clarity[(size_t) lag] > clarity[(size_t) best]))
            best = lag;
    if (best < 0 || clarity[(size_t) best] < minimumClarity)
        return 0.0;

    const double a = clarity[(size_t) best - 1], b = clarity[(size_t) best], c = clarity[(size_t) best + 1];
    const double curvature = a - 2.0 * b + c;
    const double lag = best + (curvature < 0.0 ? 0.5 * (a - c) / curvature : 0.0);
    return sampleRate / lag;
}

/** Cents from f to the nearest note of the given degrees (semitones above C), or to the
    nearest semitone when degrees is empty; nearest: that note (MIDI). */
inline double centsFromScale (double f, const std::vector<int>& degrees, int* nearest = nullptr)
{
    const double note = frequencyToNote (f);
    double best = 1.0e9;
    int bestNote = 0;
    for (int n = (int) std::floor (note) - 12; n <= (int) std::ceil (note) + 12; ++n)
    {
        const int degree = ((n % 12) + 12) % 12;
        if (! degrees.empty() && std::find (degrees.begin(), degrees.end(), degree) == degrees.end())
            continue;
        if (std::abs (note - n) < std::abs (best))
        {
            best = note - n;
            bestNote = n;
        }
    }
    if (nearest != nullptr)
        *nearest = bestNote;
    return 100.0 * best;
}
} // namespace dktest
