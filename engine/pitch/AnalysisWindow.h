// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

/** The analysis window of the pitch engine for a sample rate: the largest power of two
    not above 50 ms of samples (2048 at 44.1 and 48 kHz, 8192 at 192 kHz). It is the
    tracker's window, half the kept input history and, outside real-time mode, the
    engine's latency. */
inline int analysisWindowLength (double sampleRate) noexcept
{
    // 0.05 as the single-precision constant, multiplied in double precision.
    const double span = sampleRate * (double) 0.05f;
    const auto k = span >= 1.0 ? (uint64_t) span : (uint64_t) 1;
    int w = 1;
    while ((uint64_t) w * 2 <= k)
        w *= 2;
    return w;
}
