// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstring>

/** The product of the input's period of lag samples ending at end with the period before
    it, summed as four partial sums (one vector register) that are added up at the end.

    A search walking up the lags asks for one lag after the next: those are summed four
    lags at a time, each lag still in its own four partial sums in the same order as alone,
    so a product is the same to the last bit, while four chains of additions run side by
    side instead of one waiting for the last. */
class LagProducts
{
public:
    /** The product at one lag; up to 2 lag samples before end are read. */
    static double at (const float* history, int end, int lag) noexcept
    {
        const float* a = history + end - 2 * lag;
        const float* b = a + lag;
        Quad partial {};
        int i = 0;
        for (; i + 4 <= lag; i += 4)
            partial += load (a + i) * load (b + i);
        return finish (partial, a, b, lag, i);
    }

    /** Starts a search whose lags reach at most highest: up to 2 highest samples before
        end are read. */
    void begin (const float* searched, int searchEnd, int highest) noexcept
    {
        history = searched;
        end = searchEnd;
        highestLag = highest;
        first = -lanes;
    }

    double operator() (int lag) noexcept
    {
        if (lag < first || lag >= first + lanes)
        {
            if (lag < 2 || lag + lanes - 1 > highestLag)
                return at (history, end, lag);
            sumFrom (lag);
        }
        return products[lag - first];
    }

private:
    static constexpr int lanes = 4;
    using Quad = float __attribute__ ((vector_size (4 * sizeof (float))));

    static Quad load (const float* x) noexcept
    {
        Quad q;
        std::memcpy (&q, x, sizeof (q));
        return q;
    }

    /** Adds the whole quad a longer lag may still hold, the partial sums, then the samples
        beyond the last whole quad. */
    static double finish (Quad partial, const float* a, const float* b, int lag, int i) noexcept
    {
        if (i + 4 <= lag)
        {
            partial += load (a + i) * load (b + i);
            i += 4;
        }
        double product = (double) partial[0] + (double) partial[1] + (double) partial[2] + (double) partial[3];
        for (; i < lag; ++i)
            product += (double) a[i] * (double) b[i];
        return product;
    }

    void sumFrom (int lag) noexcept
    {
        first = lag;
        const float* a0 = history + end - 2 * lag;
        const float* a1 = a0 - 2;
        const float* a2 = a0 - 4;
        const float* a3 = a0 - 6;
        const float *b0 = a0 + lag, *b1 = a1 + lag + 1, *b2 = a2 + lag + 2, *b3 = a3 + lag + 3;
        Quad p0 {}, p1 {}, p2 {}, p3 {};
        // Every one of the four lags holds at least the lowest one's whole quads.
        int i = 0;
        for (; i + 4 <= lag; i += 4)
        {
            p0 += load (a0 + i) * load (b0 + i);
            p1 += load (a1 + i) * load (b1 + i);
            p2 += load (a2 + i) * load (b2 + i);
            p3 += load (a3 + i) * load (b3 + i);
        }
        products[0] = finish (p0, a0, b0, lag, i);
        products[1] = finish (p1, a1, b1, lag + 1, i);
        products[2] = finish (p2, a2, b2, lag + 2, i);
        products[3] = finish (p3, a3, b3, lag + 3, i);
    }

    const float* history = nullptr;
    int end = 0;
    int highestLag = 0;
    int first = -lanes;
    double products[lanes] {};
};
