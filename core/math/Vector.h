// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Block arithmetic on 32-bit float vectors. Every unit calls these instead of writing
// its own loops, so a faster implementation can replace this file alone.
//
// It lives at the bottom of the layers because the parameter model uses the same
// primitives as the units; everything is inline, so no layer links anything for it.
//
// Operand order follows the roles the units were written against, which is not
// always the natural one: vectorSubtract and vectorDivide take the subtrahend and the
// divisor first.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace DorvikDSP
{
/** Element count passed to a primitive. */
using VectorLength = uint32_t;

/** Comparison codes of the clamping primitives. */
enum ClampMode : int
{
    clampBelow = 0, // values below the level become the level
    clampAbove = 4  // values above the level become the level
};

/** Length of the constant exponent buffers and of every scratch buffer. */
constexpr int constantBufferLength = 4096;

namespace detail
{
template <int Numerator, int Denominator>
struct ConstantBuffer
{
    std::array<float, constantBufferLength> values;

    ConstantBuffer() noexcept { values.fill ((float) Numerator / (float) Denominator); }
};

inline const ConstantBuffer<3, 1> powerThree {};
inline const ConstantBuffer<1, 3> powerOneThird {};
} // namespace detail

/** 4096 elements of 3.0f; the exponent vector that cubes a block with vectorPow. */
inline const float* const powerThreeBuffer = detail::powerThree.values.data();

/** 4096 elements of 1/3 (0.33333334f); the exponent vector of a cube root. */
inline const float* const powerOneThirdBuffer = detail::powerOneThird.values.data();

//==============================================================================
// Fill and memory

/** Selects processor-specific variants in other vector libraries; plain loops need none. */
inline void cpuDispatchInit() noexcept {}

/** dst[i] = value */
inline void vectorSet (float value, float* dst, VectorLength len) noexcept
{
    std::fill (dst, dst + len, value);
}

/** dst[i] = 0 */
inline void vectorZero (float* dst, VectorLength len) noexcept
{
    std::fill (dst, dst + len, 0.0f);
}

/** Zero-fills len bytes. */
inline void bytesZero (void* dst, VectorLength len) noexcept
{
    if (len > 0)
        std::memset (dst, 0, len);
}

/** A 64-byte aligned block of len bytes; null when len <= 0. Free with alignedFree. */
inline void* alignedMalloc (int64_t len) noexcept
{
    if (len <= 0)
        return nullptr;
    const auto rounded = (size_t) ((len + 63) / 64 * 64);
    return std::aligned_alloc (64, rounded);
}

/** Frees a block from alignedMalloc (null is allowed). */
inline void alignedFree (void* block) noexcept
{
    std::free (block);
}

//==============================================================================
// Arithmetic with one constant

/** dst[i] = src[i] + value */
inline void vectorAddConstant (const float* src, float value, float* dst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = src[i] + value;
}

/** srcDst[i] += value */
inline void vectorAddConstantInPlace (float value, float* srcDst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        srcDst[i] += value;
}

/** dst[i] = src[i] * value */
inline void vectorMultiplyConstant (const float* src, float value, float* dst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = src[i] * value;
}

/** dst[i] = src[i] / value */
inline void vectorDivideConstant (const float* src, float value, float* dst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = src[i] / value;
}

/** dst[i] = value / src[i] */
inline void constantDivideByVector (const float* src, float value, float* dst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = value / src[i];
}

/** dst[i] = src[i] ^ exponent */
inline void vectorPowConstant (const float* src, float exponent, float* dst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = std::pow (src[i], exponent);
}

//==============================================================================
// Element-wise on two vectors

/** dst = src1 + src2 */
inline void vectorAdd (const float* src1, const float* src2, float* dst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = src1[i] + src2[i];
}

/** srcDst += src */
inline void vectorAddInPlace (const float* src, float* srcDst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        srcDst[i] += src[i];
}

/** dst = src2 - src1 (the subtrahend comes first). */
inline void vectorSubtract (const float* src1, const float* src2, float* dst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = src2[i] - src1[i];
}

/** dst = src1 * src2 */
inline void vectorMultiply (const float* src1, const float* src2, float* dst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = src1[i] * src2[i];
}

/** dst = src2 / src1 (the divisor comes first). */
inline void vectorDivide (const float* src1, const float* src2, float* dst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = src2[i] / src1[i];
}

/** dst = src1 ^ src2 */
inline void vectorPow (const float* src1, const float* src2, float* dst, VectorLength len) noexcept;

/** dst = max (src1, src2) */
inline void vectorMaxEvery (const float* src1, const float* src2, float* dst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = src1[i] < src2[i] ? src2[i] : src1[i];
}

/** dst = min (src1, src2) */
inline void vectorMinEvery (const float* src1, const float* src2, float* dst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = src2[i] < src1[i] ? src2[i] : src1[i];
}

//==============================================================================
// Clamping and replacement

/** mode clampBelow: values below level become level; clampAbove: values above level
    become level; other values (and other modes) are copied. */
inline void clampToLevel (const float* src, float* dst, VectorLength len, float level, int mode) noexcept
{
    if (mode == clampBelow)
    {
        for (VectorLength i = 0; i < len; ++i)
            dst[i] = src[i] < level ? level : src[i];
    }
    else if (mode == clampAbove)
    {
        for (VectorLength i = 0; i < len; ++i)
            dst[i] = src[i] > level ? level : src[i];
    }
    else if (src != dst)
    {
        std::memmove (dst, src, sizeof (float) * len);
    }
}

/** clampToLevel in place. */
inline void clampToLevelInPlace (float* srcDst, VectorLength len, float level, int mode) noexcept
{
    clampToLevel (srcDst, srcDst, len, level, mode);
}

/** Values below level become value; others are copied. */
inline void replaceBelow (const float* src, float* dst, VectorLength len, float level, float value) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = src[i] < level ? value : src[i];
}

/** Values above level become value. */
inline void replaceAboveInPlace (float* srcDst, VectorLength len, float level, float value) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        srcDst[i] = srcDst[i] > level ? value : srcDst[i];
}

//==============================================================================
// Statistics (len must be at least 1)

/** The largest element. */
inline void vectorMax (const float* src, VectorLength len, float* out) noexcept
{
    float m = src[0];
    for (VectorLength i = 1; i < len; ++i)
        m = src[i] > m ? src[i] : m;
    *out = m;
}

/** The smallest element. */
inline void vectorMin (const float* src, VectorLength len, float* out) noexcept
{
    float m = src[0];
    for (VectorLength i = 1; i < len; ++i)
        m = src[i] < m ? src[i] : m;
    *out = m;
}

/** The smallest and the largest element, in one pass. */
inline void vectorMinMax (const float* src, VectorLength len, float* minOut, float* maxOut) noexcept
{
    float lo = src[0], hi = src[0];
    for (VectorLength i = 1; i < len; ++i)
    {
        lo = src[i] < lo ? src[i] : lo;
        hi = src[i] > hi ? src[i] : hi;
    }
    *minOut = lo;
    *maxOut = hi;
}

/** The largest absolute value. */
inline void vectorMaxAbs (const float* src, VectorLength len, float* out) noexcept
{
    float m = 0.0f;
    for (VectorLength i = 0; i < len; ++i)
    {
        const float a = std::fabs (src[i]);
        m = a > m ? a : m;
    }
    *out = m;
}

/** The largest element and the index of its first occurrence. A NaN is never larger;
    a NaN first element is the answer (nothing compares larger than it). */
inline void vectorMaxIndex (const float* src, VectorLength len, float* maxOut, int* indexOut) noexcept
{
#if defined(__SSE2__)
    // The largest four lanes at a time, then its first place: the very element the
    // scalar scan settles on. Each step keeps the lane when the new value is NaN.
    if (len >= 8 && src[0] == src[0])
    {
        __m128 lanes = _mm_set1_ps (src[0]);
        VectorLength i = 0;
        for (; i + 4 <= len; i += 4)
            lanes = _mm_max_ps (_mm_loadu_ps (src + i), lanes);
        lanes = _mm_max_ps (lanes, _mm_shuffle_ps (lanes, lanes, _MM_SHUFFLE (1, 0, 3, 2)));
        lanes = _mm_max_ps (lanes, _mm_shuffle_ps (lanes, lanes, _MM_SHUFFLE (2, 3, 0, 1)));
        float m = _mm_cvtss_f32 (lanes);
        for (; i < len; ++i)
            m = src[i] > m ? src[i] : m;
        const __m128 target = _mm_set1_ps (m);
        for (i = 0; i + 4 <= len; i += 4)
        {
            const int hits = _mm_movemask_ps (_mm_cmpeq_ps (_mm_loadu_ps (src + i), target));
            if (hits != 0)
            {
                i += (VectorLength) __builtin_ctz ((unsigned) hits);
                break;
            }
        }
        while (! (src[i] == m))
            ++i;
        *maxOut = src[i];
        *indexOut = (int) i;
        return;
    }
#endif
    float m = src[0];
    int index = 0;
    for (VectorLength i = 1; i < len; ++i)
    {
        if (src[i] > m)
        {
            m = src[i];
            index = (int) i;
        }
    }
    *maxOut = m;
    *indexOut = index;
}

//==============================================================================
// Element functions

namespace detail
{
template <typename Function>
inline void map (const float* src, float* dst, VectorLength len, Function f) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = f (src[i]);
}
} // namespace detail

inline void vectorAbs (const float* src, float* dst, VectorLength len) noexcept
{
    detail::map (src, dst, len, [] (float x) { return std::fabs (x); });
}

inline void vectorSquareInPlace (float* srcDst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        srcDst[i] *= srcDst[i];
}

inline void vectorSqrt (const float* src, float* dst, VectorLength len) noexcept
{
    detail::map (src, dst, len, [] (float x) { return std::sqrt (x); });
}

inline void vectorExp (const float* src, float* dst, VectorLength len) noexcept
{
    detail::map (src, dst, len, [] (float x) { return std::exp (x); });
}

inline void vectorLn (const float* src, float* dst, VectorLength len) noexcept
{
    detail::map (src, dst, len, [] (float x) { return std::log (x); });
}

inline void vectorLog10 (const float* src, float* dst, VectorLength len) noexcept
{
    detail::map (src, dst, len, [] (float x) { return std::log10 (x); });
}

inline void vectorSin (const float* src, float* dst, VectorLength len) noexcept
{
    detail::map (src, dst, len, [] (float x) { return std::sin (x); });
}

inline void vectorCos (const float* src, float* dst, VectorLength len) noexcept
{
    detail::map (src, dst, len, [] (float x) { return std::cos (x); });
}

inline void vectorAtan (const float* src, float* dst, VectorLength len) noexcept
{
    detail::map (src, dst, len, [] (float x) { return std::atan (x); });
}

inline void vectorTanh (const float* src, float* dst, VectorLength len) noexcept
{
    detail::map (src, dst, len, [] (float x) { return std::tanh (x); });
}

/** Toward zero. */
inline void vectorTrunc (const float* src, float* dst, VectorLength len) noexcept
{
    detail::map (src, dst, len, [] (float x) { return std::trunc (x); });
}

/** To nearest, halves away from zero. */
inline void vectorRound (const float* src, float* dst, VectorLength len) noexcept
{
    detail::map (src, dst, len, [] (float x) { return std::round (x); });
}

/** x - trunc (x): the sign stays, so -0.25 stays -0.25. */
inline void vectorFrac (const float* src, float* dst, VectorLength len) noexcept
{
    VectorLength i = 0;
#if defined(__SSE2__)
    // Four at a time, the same bits as the scalar form: below 2^23 the whole part is the
    // conversion to an integer and back, with x's sign put back on (trunc (-0.5) is -0);
    // from 2^23 on, and for infinities and NaNs, a float is its own whole part.
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 allWhole = _mm_set1_ps (8388608.0f);
    for (; i + 4 <= len; i += 4)
    {
        const __m128 x = _mm_loadu_ps (src + i);
        const __m128 converted = _mm_or_ps (_mm_cvtepi32_ps (_mm_cvttps_epi32 (x)), _mm_and_ps (x, signBit));
        const __m128 small = _mm_cmplt_ps (_mm_andnot_ps (signBit, x), allWhole);
        const __m128 whole = _mm_or_ps (_mm_and_ps (small, converted), _mm_andnot_ps (small, x));
        _mm_storeu_ps (dst + i, _mm_sub_ps (x, whole));
    }
#endif
    for (; i < len; ++i)
        dst[i] = src[i] - std::trunc (src[i]);
}

inline void vectorPow (const float* src1, const float* src2, float* dst, VectorLength len) noexcept
{
    // Cubing with the constant exponent buffer is the common case (the range
    // conversions of every modulated block): a product is far cheaper than a power.
    if (src2 == powerThreeBuffer && len <= (VectorLength) constantBufferLength)
    {
        for (VectorLength i = 0; i < len; ++i)
            dst[i] = src1[i] * src1[i] * src1[i];
        return;
    }
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = std::pow (src1[i], src2[i]);
}

//==============================================================================
// Ramp

/** dst[i] = offset + slope * i */
inline void vectorSlope (float* dst, VectorLength len, float offset, float slope) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = offset + slope * (float) i;
}

//==============================================================================
// Recursive filters. A state lives inside a caller-supplied buffer whose size the
// GetStateSize functions report; the filter runs in transposed direct form II with
// double-precision memory so long cascades stay stable at low frequencies.

/** An order-n filter or a cascade of biquads, placed inside a caller buffer. */
struct IirState
{
    int order = 0;          // order of a single filter (0 for a cascade)
    int sections = 0;       // biquad sections (0 for a single filter)
    double* taps = nullptr; // normalised taps: b0..bn then a1..an, per section for cascades
    double* delay = nullptr;
};

namespace detail
{
constexpr size_t iirHeaderBytes = (sizeof (IirState) + 15) / 16 * 16;

inline size_t iirBytes (int numTaps, int numDelays) noexcept
{
    return iirHeaderBytes + sizeof (double) * (size_t) (numTaps + numDelays);
}

inline IirState* placeIirState (uint8_t* buffer, int numTaps) noexcept
{
    auto* state = new (buffer) IirState();
    state->taps = reinterpret_cast<double*> (buffer + iirHeaderBytes);
    state->delay = state->taps + numTaps;
    return state;
}
} // namespace detail

/** Bytes needed for an order-n state. */
inline void iirGetStateSize (int order, int* sizeOut) noexcept
{
    *sizeOut = (int) detail::iirBytes (2 * order + 1, order);
}

/** An order-n state from 2 * (order + 1) taps (b0..bn, then a0..an) and an optional
    delay line of n values. */
inline void iirInit (IirState** stateOut, const float* taps, int order, const float* delayLine, uint8_t* buffer) noexcept
{
    auto* state = detail::placeIirState (buffer, 2 * order + 1);
    state->order = order;
    const double a0 = taps[order + 1] != 0.0f ? (double) taps[order + 1] : 1.0;
    for (int k = 0; k <= order; ++k)
        state->taps[k] = (double) taps[k] / a0;
    for (int k = 1; k <= order; ++k)
        state->taps[order + k] = (double) taps[order + 1 + k] / a0;
    for (int k = 0; k < order; ++k)
        state->delay[k] = delayLine != nullptr ? (double) delayLine[k] : 0.0;
    *stateOut = state;
}

/** Bytes needed for a cascade of biquads. */
inline void biquadGetStateSize (int sections, int* sizeOut) noexcept
{
    *sizeOut = (int) detail::iirBytes (5 * sections, 2 * sections);
}

/** A cascade state from 6 taps per section (b0, b1, b2, a0, a1, a2) and an optional
    delay line of 2 values per section. */
inline void biquadInit (IirState** stateOut, const float* taps, int sections, const float* delayLine, uint8_t* buffer) noexcept
{
    auto* state = detail::placeIirState (buffer, 5 * sections);
    state->sections = sections;
    for (int s = 0; s < sections; ++s)
    {
        const float* t = taps + 6 * s;
        double* out = state->taps + 5 * s;
        const double a0 = t[3] != 0.0f ? (double) t[3] : 1.0;
        out[0] = t[0] / a0;
        out[1] = t[1] / a0;
        out[2] = t[2] / a0;
        out[3] = t[4] / a0;
        out[4] = t[5] / a0;
    }
    for (int k = 0; k < 2 * sections; ++k)
        state->delay[k] = delayLine != nullptr ? (double) delayLine[k] : 0.0;
    *stateOut = state;
}

/** Copies the current filter memory out (n values, or 2 per section). */
inline void iirGetDelayLine (const IirState* state, float* delayLineOut) noexcept
{
    const int n = state->sections > 0 ? 2 * state->sections : state->order;
    for (int k = 0; k < n; ++k)
        delayLineOut[k] = (float) state->delay[k];
}

/** One sample through one second-order section (transposed direct form II, memory d0
    and d1). T is double or a vector of doubles: every lane gets the same operations in
    the same order, so a vector of channels filters each exactly as one channel alone. */
template <typename T>
inline T biquadStep (T x, const T& b0, const T& b1, const T& b2, const T& a1, const T& a2, T& d0, T& d1) noexcept
{
    const T y = b0 * x + d0;
    d0 = b1 * x - a1 * y + d1;
    d1 = b2 * x - a2 * y;
    return y;
}

/** Runs the filter; src may equal dst. */
inline void iirFilter (const float* src, float* dst, VectorLength len, IirState* state) noexcept
{
    if (state->sections == 1)
    {
        // One section, its memory kept in registers over the block.
        const double* t = state->taps;
        const double b0 = t[0], b1 = t[1], b2 = t[2], a1 = t[3], a2 = t[4];
        double d0 = state->delay[0], d1 = state->delay[1];
        for (VectorLength i = 0; i < len; ++i)
            dst[i] = (float) biquadStep ((double) src[i], b0, b1, b2, a1, a2, d0, d1);
        state->delay[0] = d0;
        state->delay[1] = d1;
        return;
    }

    if (state->sections > 0)
    {
        for (VectorLength i = 0; i < len; ++i)
        {
            double x = src[i];
            for (int s = 0; s < state->sections; ++s)
            {
                const double* t = state->taps + 5 * s;
                double* d = state->delay + 2 * s;
                x = biquadStep (x, t[0], t[1], t[2], t[3], t[4], d[0], d[1]);
            }
            dst[i] = (float) x;
        }
        return;
    }

    const int n = state->order;
    const double* b = state->taps;
    const double* a = state->taps + n; // a[k] for k = 1..n
    double* d = state->delay;
    for (VectorLength i = 0; i < len; ++i)
    {
        const double x = src[i];
        const double y = b[0] * x + (n > 0 ? d[0] : 0.0);
        for (int k = 0; k < n; ++k)
            d[k] = b[k + 1] * x - a[k + 1] * y + (k + 1 < n ? d[k + 1] : 0.0);
        dst[i] = (float) y;
    }
}

} // namespace DorvikDSP
