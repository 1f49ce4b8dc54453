// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>

/** A linear glide laid on an absolute sample clock. Its value at a position depends only
    on which targets were set and where, never on how the clock was cut into blocks, so
    the shifter's decisions (note of a mark, correction of a grain) come out the same at
    every host block size. */
struct TimedRamp
{
    float from = 0.0f;
    float to = 0.0f;
    int64_t start = 0;
    int64_t length = 0;

    explicit TimedRamp (float value = 0.0f) noexcept : from (value), to (value) {}

    float valueAt (int64_t position) const noexcept
    {
        if (length <= 0 || position >= start + length)
            return to;
        if (position <= start)
            return from;
        return from + (to - from) * (float) ((double) (position - start) / (double) length);
    }

    /** Glides from wherever the ramp stands at position to target over samples. */
    void glideTo (float target, int64_t position, int64_t samples) noexcept
    {
        from = valueAt (position);
        to = target;
        start = position;
        length = std::max<int64_t> (0, samples);
    }

    /** Stands at value from now on. */
    void jumpTo (float value) noexcept
    {
        from = to = value;
        length = 0;
    }
};
