// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstring>

// 0 builds the four-lane path alone; with 1, a processor without AVX still takes it.
#ifndef DK_LAG_PRODUCTS_AVX
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define DK_LAG_PRODUCTS_AVX 1
#else
#define DK_LAG_PRODUCTS_AVX 0
#endif
#endif

#if DK_LAG_PRODUCTS_AVX
#include <immintrin.h>
#endif

/** The product of the input's period of lag samples ending at end with the period before
    it, summed as four partial sums (one vector register) that are added up at the end.

    A search walking up the lags asks for one lag after the next: those are summed eight
    lags at a time, each lag still in its own four partial sums in the same order as alone,
    so a product is the same to the last bit, while the chains of additions run side by
    side instead of one waiting for the last. Where the processor has AVX, two lags share
    a register, and the later lags take the quads the earlier ones loaded a step before (the
    period before lag + 2 is the one before lag, four samples earlier). */
class LagProducts
{
public:
    /** The product at one lag; up to 2 lag samples before end are read. */
    static double at (const float* history, int end, int lag) noexcept
    {
        const float* a = history + end - 2 * lag;
        const float* b = a + lag;
        return finish (Quad {}, a, b, lag, 0);
    }

    /** Starts a search whose lags reach at most highest: up to 2 highest samples before
        end are read. AVX is used where the processor has it unless told not to (the
        products are the same in either). */
    void begin (const float* searched, int searchEnd, int highest, bool wideWhereAvailable = true) noexcept
    {
        history = searched;
        end = searchEnd;
        highestLag = highest;
        first = -lanes;
#if DK_LAG_PRODUCTS_AVX
        wide = wideWhereAvailable && __builtin_cpu_supports ("avx");
#else
        (void) wideWhereAvailable;
#endif
    }

    double operator() (int lag) noexcept
    {
        if (lag < first || lag >= first + lanes)
        {
            if (lag < 2 || lag + lanes - 1 > highestLag)
                return at (history, end, lag);
            first = lag;
#if DK_LAG_PRODUCTS_AVX
            if (wide)
                sumEightWide();
            else
#endif
            {
                sumFour (0);
                sumFour (4);
            }
        }
        return products[lag - first];
    }

private:
    static constexpr int lanes = 8;
    using Quad = float __attribute__ ((vector_size (4 * sizeof (float))));

    static Quad load (const float* x) noexcept
    {
        Quad q;
        std::memcpy (&q, x, sizeof (q));
        return q;
    }

    /** Adds the whole quads of the lag from the i-th sample on, the partial sums, then the
        samples beyond the last whole quad. */
    static double finish (Quad partial, const float* a, const float* b, int lag, int i) noexcept
    {
        for (; i + 4 <= lag; i += 4)
            partial += load (a + i) * load (b + i);
        double product = (double) partial[0] + (double) partial[1] + (double) partial[2] + (double) partial[3];
        for (; i < lag; ++i)
            product += (double) a[i] * (double) b[i];
        return product;
    }

    /** The four lags from first + m, in four registers. */
    void sumFour (int m) noexcept
    {
        const int lag = first + m;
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
        products[m] = finish (p0, a0, b0, lag, i);
        products[m + 1] = finish (p1, a1, b1, lag + 1, i);
        products[m + 2] = finish (p2, a2, b2, lag + 2, i);
        products[m + 3] = finish (p3, a3, b3, lag + 3, i);
    }

#if DK_LAG_PRODUCTS_AVX
    /** One quad of each of two lags in one register. */
    __attribute__ ((target ("avx"), always_inline)) static inline __m256 pairOf (const float* low, const float* high) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (low)), _mm_loadu_ps (high), 1);
    }

    /** The eight lags from first, two a register: lags first + 2p and first + 2p + 1 in
        pair p. The period before lag first + m starts at a0 - 2m and the period itself at
        b0 - m, so pair p's quads at a step are pair 0's of p steps before for the first,
        and pair p - 2's of one step before for the second. No FMA: each product is
        rounded before it is added, as alone. */
    __attribute__ ((target ("avx"))) void sumEightWide() noexcept
    {
        const int lag = first;
        const float* a0 = history + end - 2 * lag;
        const float* a1 = a0 - 2;
        const float* b0 = a0 + lag;
        __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
        __m256 aBack1 = pairOf (a0 - 4, a1 - 4), aBack2 = pairOf (a0 - 8, a1 - 8), aBack3 = pairOf (a0 - 12, a1 - 12);
        __m256 bBack0 = pairOf (b0 - 4, b0 - 5), bBack1 = pairOf (b0 - 6, b0 - 7);
        // Every one of the eight lags holds at least the lowest one's whole quads.
        int i = 0;
        for (; i + 4 <= lag; i += 4)
        {
            const __m256 a = pairOf (a0 + i, a1 + i);
            const __m256 b01 = pairOf (b0 + i, b0 + i - 1);
            const __m256 b23 = pairOf (b0 + i - 2, b0 + i - 3);
            s0 = _mm256_add_ps (s0, _mm256_mul_ps (a, b01));
            s1 = _mm256_add_ps (s1, _mm256_mul_ps (aBack1, b23));
            s2 = _mm256_add_ps (s2, _mm256_mul_ps (aBack2, bBack0));
            s3 = _mm256_add_ps (s3, _mm256_mul_ps (aBack3, bBack1));
            aBack3 = aBack2;
            aBack2 = aBack1;
            aBack1 = a;
            bBack0 = b01;
            bBack1 = b23;
        }
        float partials[4][8];
        _mm256_storeu_ps (partials[0], s0);
        _mm256_storeu_ps (partials[1], s1);
        _mm256_storeu_ps (partials[2], s2);
        _mm256_storeu_ps (partials[3], s3);
        for (int m = 0; m < lanes; ++m)
        {
            Quad partial;
            std::memcpy (&partial, partials[m / 2] + 4 * (m % 2), sizeof (partial));
            products[m] = finish (partial, a0 - 2 * m, b0 - m, lag + m, i);
        }
    }

    bool wide = false;
#endif

    const float* history = nullptr;
    int end = 0;
    int highestLag = 0;
    int first = -lanes;
    double products[lanes] {};
};
