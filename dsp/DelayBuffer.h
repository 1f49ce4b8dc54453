// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

/** One channel's stored signal: a circle of length samples at positions 4 .. length + 3,
    with positions 0 .. 3 repeating length .. length + 3 so the interpolator can read
    four neighbours without wrapping. */
struct DelayBuffer
{
    /** Sizes the circle for maxDelayMs at the rate (plus 64 guard samples, rounded up
        to a multiple of 4) and clears it. */
    void allocate (float newSampleRate, float newMaxDelayMs);

    /** Appends count samples to the circle, wrapping as often as needed. */
    void write (const float* block, int count) noexcept;

    void clear() noexcept;

    float sampleRate = 44100.0f;
    float maxDelayMs = 250.0f;
    int length = 0;
    std::vector<float> data;
    int writePosition = 4;
    int allocatedCount = 0;
    bool valid = false;
    /** Whether anything was written since the last clear: clearing a silent circle
        (a voice reset before it ever played) costs nothing then. */
    bool written = false;
};
