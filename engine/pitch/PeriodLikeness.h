// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

/** How alike a stretch of the input is to the stretch lag samples later (their normalised
    cross-correlation), for the lags of one search. A search looks at the same lags more
    than once (a peak's neighbours, then a third and a half of the lag found and theirs),
    so each lag is summed once and kept.

    Lags are summed eight at a time, one a vector lane: each lag's sums still run over the
    samples in order, as one lag's alone would, so a likeness is the same to the last bit
    whichever lags were summed beside it; but eight chains of additions run side by side
    instead of one waiting for the last. The buffers are sized in prepare: a search never
    allocates. */
class PeriodLikeness
{
public:
    static constexpr int lanes = 8;
    /** Four lags' sums, one vector register (SSE, NEON). */
    using Quad = float __attribute__ ((vector_size (4 * sizeof (float))));

    /** Room for lags up to maxLag; allocates. */
    void prepare (int maxLag)
    {
        values.assign ((size_t) std::max (0, maxLag) + 1, 0.0f);
        stamps.assign (values.size(), 0);
        search = 0;
    }

    /** Starts a search over the stretch of length samples at stretch, its lags at most
        highest: up to stretch[highest + length - 1] must be readable. */
    void begin (const float* stretch, int stretchLength, int highest) noexcept
    {
        reference = stretch;
        length = stretchLength;
        highestKept = std::min (highest, (int) values.size() - 1);
        float power = 0.0f;
        for (int i = 0; i < length; ++i)
            power += reference[i] * reference[i];
        referencePower = power;
        if (++search == 0)
        {
            // After four billion searches the stamps start again.
            std::fill (stamps.begin(), stamps.end(), 0u);
            search = 1;
        }
    }

    /** The likeness at lag: 1 for a stretch repeated exactly, 0 where either is silent. */
    float operator() (int lag) noexcept
    {
        if (lag < 0 || lag > highestKept)
            return sumOne (lag);
        if (stamps[(size_t) lag] != search)
        {
            // A search walking up the lags has the lanes run on from the lag asked for;
            // one that looks at a lag afresh (a part of the lag found) will ask for its
            // neighbours too, below it as well. The lanes end at the highest lag where
            // fewer remain.
            const bool walkingUp = lag > 0 && stamps[(size_t) lag - 1] == search;
            const int first = std::max (0, std::min (walkingUp ? lag : lag - 2, highestKept + 1 - lanes));
            if (first + lanes - 1 <= highestKept)
                sumLanes (first);
            else
                for (int k = first; k <= highestKept; ++k)
                    keep (k, sumOne (k));
        }
        return values[(size_t) lag];
    }

private:
    float likeness (float cross, float power) const noexcept
    {
        return power > 0.0f && referencePower > 0.0f ? cross / std::sqrt (power * referencePower) : 0.0f;
    }

    float sumOne (int lag) const noexcept
    {
        const float* other = reference + lag;
        float cross = 0.0f, power = 0.0f;
        for (int i = 0; i < length; ++i)
        {
            cross += reference[i] * other[i];
            power += other[i] * other[i];
        }
        return likeness (cross, power);
    }

    void sumLanes (int first) noexcept
    {
        const float* other = reference + first;
        Quad crossLow {}, crossHigh {}, powerLow {}, powerHigh {};
        for (int i = 0; i < length; ++i)
        {
            Quad low, high;
            std::memcpy (&low, other + i, sizeof (low));
            std::memcpy (&high, other + i + 4, sizeof (high));
            crossLow += low * reference[i];
            crossHigh += high * reference[i];
            powerLow += low * low;
            powerHigh += high * high;
        }
        for (int j = 0; j < 4; ++j)
        {
            keep (first + j, likeness (crossLow[j], powerLow[j]));
            keep (first + 4 + j, likeness (crossHigh[j], powerHigh[j]));
        }
    }

    void keep (int lag, float value) noexcept
    {
        values[(size_t) lag] = value;
        stamps[(size_t) lag] = search;
    }

    std::vector<float> values;
    std::vector<uint32_t> stamps; // the search each value was summed in
    uint32_t search = 0;
    const float* reference = nullptr;
    int length = 0;
    int highestKept = -1;
    float referencePower = 0.0f;
};
