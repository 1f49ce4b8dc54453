// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/WideLoops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/** Four floats worked on side by side: in one SSE register where the processor has SSE,
    else one after another with the same operations. A sum run in four lanes and added up
    by sum() comes out the same to the bit either way, and whatever the memory's alignment:
    a grain's sums do not depend on the machine or on where its samples lie. */
struct FourLanes
{
#if defined(__SSE2__)
    __m128 v;

    static FourLanes load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    /** p[3], p[2], p[1], p[0]: a window's half read backwards. */
    static FourLanes loadReversed (const float* p) noexcept
    {
        const __m128 a = _mm_loadu_ps (p);
        return { _mm_shuffle_ps (a, a, _MM_SHUFFLE (0, 1, 2, 3)) };
    }
    static FourLanes all (float x) noexcept { return { _mm_set1_ps (x) }; }
    friend FourLanes operator+ (FourLanes a, FourLanes b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend FourLanes operator- (FourLanes a, FourLanes b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend FourLanes operator* (FourLanes a, FourLanes b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    /** std::max (a, b) in each lane, a NaN in b included. */
    friend FourLanes max (FourLanes a, FourLanes b) noexcept { return { _mm_max_ps (b.v, a.v) }; }
    friend FourLanes abs (FourLanes a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }
#else
    float v[4];

    static FourLanes load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    static FourLanes loadReversed (const float* p) noexcept { return { { p[3], p[2], p[1], p[0] } }; }
    static FourLanes all (float x) noexcept { return { { x, x, x, x } }; }
    template <typename Op>
    static FourLanes each (FourLanes a, FourLanes b, Op op) noexcept
    {
        return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
    }
    friend FourLanes operator+ (FourLanes a, FourLanes b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x + y; });
    }
    friend FourLanes operator- (FourLanes a, FourLanes b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x - y; });
    }
    friend FourLanes operator* (FourLanes a, FourLanes b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x * y; });
    }
    friend FourLanes max (FourLanes a, FourLanes b) noexcept
    {
        return each (a, b, [] (float x, float y) { return std::max (x, y); });
    }
    friend FourLanes abs (FourLanes a) noexcept
    {
        return each (a, a, [] (float x, float) { return std::abs (x); });
    }
    void store (float* p) const noexcept { std::copy (v, v + 4, p); }
#endif

    /** The lanes added up, in pairs. */
    float sum() const noexcept
    {
        float l[4];
        store (l);
        return (l[0] + l[1]) + (l[2] + l[3]);
    }
    /** The largest lane, as std::max takes it. */
    float highest() const noexcept
    {
        float l[4];
        store (l);
        return std::max (std::max (l[0], l[1]), std::max (l[2], l[3]));
    }
};

#if DK_WIDE_LOOPS_ON && defined(__SSE2__)
#define DK_EIGHT_LANES 1
/** Eight floats side by side, for a loop marked DK_WIDE_LOOPS: one AVX register in its
    AVX build, two SSE registers in the other. Its halves are added into FourLanes sums
    one after the other, low then high, so a sum taken eight samples a step comes out as
    the same sum taken four at a time. */
struct EightLanes
{
    using Vector = float __attribute__ ((vector_size (32)));
    using Half = float __attribute__ ((vector_size (16)));
    Vector v;

    static EightLanes load (const float* p) noexcept
    {
        Vector v;
        std::memcpy (&v, p, sizeof v);
        return { v };
    }
    /** p[7], p[6], ..., p[0]. */
    static EightLanes loadReversed (const float* p) noexcept
    {
        const Vector a = load (p).v;
        return { __builtin_shufflevector (a, a, 7, 6, 5, 4, 3, 2, 1, 0) };
    }
    static EightLanes all (float x) noexcept { return { Vector { x, x, x, x, x, x, x, x } }; }
    friend EightLanes operator+ (const EightLanes& a, const EightLanes& b) noexcept { return { a.v + b.v }; }
    friend EightLanes operator- (const EightLanes& a, const EightLanes& b) noexcept { return { a.v - b.v }; }
    friend EightLanes operator* (const EightLanes& a, const EightLanes& b) noexcept { return { a.v * b.v }; }
    FourLanes low() const noexcept { return { (__m128) __builtin_shufflevector (v, v, 0, 1, 2, 3) }; }
    FourLanes high() const noexcept { return { (__m128) __builtin_shufflevector (v, v, 4, 5, 6, 7) }; }
};
#else
#define DK_EIGHT_LANES 0
#endif
