// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A plain YIN pitch estimator for the tests: independent of the engine's spectral
// tracker, so a fault shared by the engine and its own measurement cannot hide.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace dktest
{
/** The middle value (the upper of the two middle ones for an even count); 0 for none. */
inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}

/** Estimates the fundamental (Hz) of one frame; 0 when the frame has no clear period. */
inline double yinFrame (const float* x, int frameLength, double sampleRate, double minHz = 50.0, double maxHz = 2000.0,
                        double threshold = 0.12)
{
    const int maxLag = std::min (frameLength / 2, (int) std::ceil (sampleRate / minHz) + 2);
    const int minLag = std::max (2, (int) std::floor (sampleRate / maxHz));
    const int window = frameLength - maxLag;
    if (window <= 0 || maxLag <= minLag + 2)
        return 0.0;

    std::vector<double> d ((size_t) maxLag + 1, 0.0);
    for (int tau = 1; tau <= maxLag; ++tau)
    {
        double sum = 0.0;
        for (int i = 0; i < window; ++i)
        {
            const double diff = (double) x[i] - (double) x[i + tau];
            sum += diff * diff;
        }
        d[(size_t) tau] = sum;
    }

    // Cumulative mean normalised difference.
    std::vector<double> cmnd ((size_t) maxLag + 1, 1.0);
    double running = 0.0;
    for (int tau = 1; tau <= maxLag; ++tau)
    {
        running += d[(size_t) tau];
        cmnd[(size_t) tau] = running > 0.0 ? d[(size_t) tau] * tau / running : 1.0;
    }

    int chosen = -1;
    for (int tau = minLag; tau < maxLag; ++tau)
    {
        if (cmnd[(size_t) tau] < threshold)
        {
            while (tau + 1 < maxLag && cmnd[(size_t) tau + 1] < cmnd[(size_t) tau])
                ++tau;
            chosen = tau;
            break;
        }
    }
    if (chosen < 0)
        return 0.0;

    // Parabolic interpolation on the raw difference for sub-sample accuracy.
    double lag = chosen;
    if (chosen > 1 && chosen < maxLag)
    {
        const double a = d[(size_t) chosen - 1], b = d[(size_t) chosen], c = d[(size_t) chosen + 1];
        const double denom = a - 2.0 * b + c;
        if (denom > 0.0)
            lag += 0.5 * (a - c) / denom;
    }
    return sampleRate / lag;
}

/** Median of per-frame YIN estimates over [start, end) of a signal, frames of
    frameLength advanced by hop; unvoiced frames are left out. 0 when none is voiced. */
inline double yinMedian (const std::vector<float>& x, size_t start, size_t end, double sampleRate, int frameLength = 2048,
                         int hop = 512, double minHz = 50.0, double maxHz = 2000.0)
{
    std::vector<double> estimates;
    for (size_t pos = start; pos + (size_t) frameLength <= std::min (end, x.size()); pos += (size_t) hop)
    {
        const double f = yinFrame (x.data() + pos, frameLength, sampleRate, minHz, maxHz);
        if (f > 0.0)
            estimates.push_back (f);
    }
    return median (std::move (estimates));
}

inline double centsBetween (double f, double reference)
{
    return 1200.0 * std::log2 (f / reference);
}
} // namespace dktest
