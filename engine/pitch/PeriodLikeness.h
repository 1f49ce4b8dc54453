// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// 0 builds the four-lane path alone; with 1, a processor without AVX still takes it.
#ifndef DK_PERIOD_LIKENESS_AVX
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define DK_PERIOD_LIKENESS_AVX 1
#else
#define DK_PERIOD_LIKENESS_AVX 0
#endif
#endif

#if DK_PERIOD_LIKENESS_AVX
#include <immintrin.h>
#endif

/** How alike a stretch of the input is to the stretch lag samples later (their normalised
    cross-correlation), for the lags of one search. A search looks at the same lags more
    than once (a peak's neighbours, then a third and a half of the lag found and theirs),
    so each lag is summed once and kept.

    Lags are summed sixteen at a time, one a vector lane: each lag's sums still run over
    the samples in order, as one lag's alone would, so a likeness is the same to the last
    bit whichever lags were summed beside it and whichever registers held them; but the
    chains of additions run side by side instead of one waiting for the last. Where the
    processor has AVX, eight lanes a register, else four. The buffers are sized in prepare:
    a search never allocates. */
class PeriodLikeness
{
public:
    static constexpr int lanes = 16;

    /** Room for lags up to maxLag; allocates. Where the processor has AVX its registers
        are used unless told not to (the sums are the same in either). */
    void prepare (int maxLag, bool wideWhereAvailable = true)
    {
        values.assign ((size_t) std::max (0, maxLag) + 1, 0.0f);
        stamps.assign (values.size(), 0);
        search = 0;
#if DK_PERIOD_LIKENESS_AVX
        wide = wideWhereAvailable && __builtin_cpu_supports ("avx");
#else
        (void) wideWhereAvailable;
#endif
    }

    /** Starts a search over the stretch of length samples at stretch, its lags at most
        highest: up to stretch[highest + length - 1] must be readable. With backwards, each
        lag compares the stretch with the one lag samples earlier instead, and from
        stretch[-highest] on must be readable. */
    void begin (const float* stretch, int stretchLength, int highest, bool backwards = false) noexcept
    {
        reference = stretch;
        step = backwards ? -1 : 1;
        length = stretchLength;
        highestKept = std::min (highest, (int) values.size() - 1);
        referencePower = powerOf (reference, length);
        if (++search == 0)
        {
            // After four billion searches the stamps start again.
            std::fill (stamps.begin(), stamps.end(), 0u);
            search = 1;
        }
    }

    /** The power of the stretch the search compares. */
    float getReferencePower() const noexcept { return referencePower; }

    /** Sums the lags from first on in lanes, where fewer than a lane's worth of them are
        kept yet: a search that is about to ask for first .. first + lanes - 1 in turn. */
    void cover (int first) noexcept
    {
        if (first >= 0 && first + lanes - 1 <= highestKept && stamps[(size_t) first] != search)
            sumLanes (first);
    }

    /** The likeness at lag: 1 for a stretch repeated exactly, 0 where either is silent. */
    float operator() (int lag) noexcept
    {
        // Most lags asked for are kept already: that check alone stays where it is asked.
        if (lag >= 0 && lag <= highestKept && stamps[(size_t) lag] == search)
            return values[(size_t) lag];
        return sumAt (lag);
    }

private:
    /** operator() for a lag not kept yet. */
#if defined(__GNUC__) || defined(__clang__)
    __attribute__ ((noinline))
#endif
    float
    sumAt (int lag) noexcept
    {
        if (lag < 0 || lag > highestKept)
            return sumOne (lag);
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
        return values[(size_t) lag];
    }

    /** The sum of the squares of n samples, added one after another as a single loop
        would: the squares are made four at a time first, the same products. */
    static float powerOf (const float* x, int n) noexcept
    {
        constexpr int chunk = 64;
        float squares[chunk];
        float power = 0.0f;
        for (int start = 0; start < n; start += chunk)
        {
            const int count = std::min (chunk, n - start);
            const float* from = x + start;
            int j = 0;
            for (; j + 4 <= count; j += 4)
            {
                Quad v = load (from + j);
                v *= v;
                std::memcpy (squares + j, &v, sizeof (v));
            }
            for (; j < count; ++j)
                squares[j] = from[j] * from[j];
#pragma GCC unroll 8
            for (j = 0; j < count; ++j)
                power += squares[j];
        }
        return power;
    }

    float likeness (float cross, float power) const noexcept
    {
        return power > 0.0f && referencePower > 0.0f ? cross / std::sqrt (power * referencePower) : 0.0f;
    }

    float sumOne (int lag) const noexcept
    {
        const float* other = reference + step * lag;
        float cross = 0.0f, power = 0.0f;
        for (int i = 0; i < length; ++i)
        {
            cross += reference[i] * other[i];
            power += other[i] * other[i];
        }
        return likeness (cross, power);
    }

    using Quad = float __attribute__ ((vector_size (4 * sizeof (float))));

    static Quad load (const float* x) noexcept
    {
        Quad v;
        std::memcpy (&v, x, sizeof (v));
        return v;
    }

    void sumLanes (int first) noexcept
    {
#if DK_PERIOD_LIKENESS_AVX
        if (wide)
        {
            sumLanesWide (first);
            return;
        }
#endif
        // Eight chains (a cross and a power sum for each register of four lags), enough
        // to keep the adder busy. Backwards, the lanes hold the lags in falling order.
        const float* other = firstOther (first);
        Quad c0 {}, c1 {}, c2 {}, c3 {}, p0 {}, p1 {}, p2 {}, p3 {};
        for (int i = 0; i < length; ++i)
        {
            const Quad o0 = load (other + i), o1 = load (other + i + 4);
            const Quad o2 = load (other + i + 8), o3 = load (other + i + 12);
            const float r = reference[i];
            c0 += o0 * r;
            c1 += o1 * r;
            c2 += o2 * r;
            c3 += o3 * r;
            p0 += o0 * o0;
            p1 += o1 * o1;
            p2 += o2 * o2;
            p3 += o3 * o3;
        }
        for (int j = 0; j < 4; ++j)
        {
            keepLane (first, j, likeness (c0[j], p0[j]));
            keepLane (first, 4 + j, likeness (c1[j], p1[j]));
            keepLane (first, 8 + j, likeness (c2[j], p2[j]));
            keepLane (first, 12 + j, likeness (c3[j], p3[j]));
        }
    }

#if DK_PERIOD_LIKENESS_AVX
    using Eight = float __attribute__ ((vector_size (8 * sizeof (float))));

    /** Samples squared at a time for the power sums: a chunk and the lanes beyond it. */
    static constexpr int squaredChunk = 256;

    /** sumLanes in AVX registers: without FMA, so each product is still rounded before
        it is added, as alone. A sample's square is the same product in every lag whose
        power takes it, so each is made once per chunk and the lanes add them from there. */
    __attribute__ ((target ("avx"))) void sumLanesWide (int first) noexcept
    {
        const float* other = firstOther (first);
        float squares[squaredChunk + lanes];
        Eight c0 {}, c1 {}, p0 {}, p1 {};
        for (int start = 0; start < length; start += squaredChunk)
        {
            const int count = std::min (squaredChunk, length - start);
            const float* o = other + start;
            const float* r = reference + start;
            const int span = count + lanes - 1;
            int j = 0;
            for (; j + 8 <= span; j += 8)
            {
                Eight v;
                std::memcpy (&v, o + j, sizeof (v));
                v *= v;
                std::memcpy (squares + j, &v, sizeof (v));
            }
            for (; j < span; ++j)
                squares[j] = o[j] * o[j];
#pragma GCC unroll 4
            for (int i = 0; i < count; ++i)
            {
                Eight o0, o1, s0, s1;
                std::memcpy (&o0, o + i, sizeof (o0));
                std::memcpy (&o1, o + i + 8, sizeof (o1));
                std::memcpy (&s0, squares + i, sizeof (s0));
                std::memcpy (&s1, squares + i + 8, sizeof (s1));
                const float x = r[i];
                c0 += o0 * x;
                c1 += o1 * x;
                p0 += s0;
                p1 += s1;
            }
        }
        keepEight (first, 0, c0, p0);
        keepEight (first, 8, c1, p1);
    }

    /** likeness and keepLane for the eight lanes from lane, each lane the very operations
        of the one alone (a vector's square root and quotient are rounded as a single's). */
    __attribute__ ((target ("avx"), noinline)) void keepEight (int first, int lane, Eight cross, Eight power) noexcept
    {
        const __m256 zero = _mm256_setzero_ps();
        const __m256 heard = _mm256_and_ps (_mm256_cmp_ps (power, zero, _CMP_GT_OQ), _mm256_cmp_ps (_mm256_set1_ps (referencePower), zero, _CMP_GT_OQ));
        const __m256 quotient = _mm256_div_ps (cross, _mm256_sqrt_ps (_mm256_mul_ps (power, _mm256_set1_ps (referencePower))));
        __m256 value = _mm256_and_ps (quotient, heard);
        // Backwards, the lanes hold the lags in falling order.
        int lag = first + lane;
        if (step < 0)
        {
            value = _mm256_permute2f128_ps (value, value, 0x01);
            value = _mm256_permute_ps (value, _MM_SHUFFLE (0, 1, 2, 3));
            lag = first + lanes - 8 - lane;
        }
        _mm256_storeu_ps (values.data() + lag, value);
        std::fill_n (stamps.data() + lag, 8, search);
    }

    bool wide = false;
#endif

    /** Where the lanes of lags first .. first + lanes - 1 start reading. */
    const float* firstOther (int first) const noexcept { return step > 0 ? reference + first : reference - first - (lanes - 1); }

    void keepLane (int first, int lane, float value) noexcept { keep (step > 0 ? first + lane : first + lanes - 1 - lane, value); }

    void keep (int lag, float value) noexcept
    {
        values[(size_t) lag] = value;
        stamps[(size_t) lag] = search;
    }

    std::vector<float> values;
    std::vector<uint32_t> stamps; // the search each value was summed in
    uint32_t search = 0;
    const float* reference = nullptr;
    int step = 1; // -1: each lag looks back
    int length = 0;
    int highestKept = -1;
    float referencePower = 0.0f;
};
