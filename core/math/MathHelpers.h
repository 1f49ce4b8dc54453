// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Scalar helpers, block helpers and note/frequency conversions shared by every unit,
// by the parameter model and by the views. Inline for the same reason as Vector.h.

#include "core/kernel/CodePlacement.h"
#include "core/math/RandomSource.h"
#include "core/math/Vector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

namespace DorvikDSP
{
/** Notes at or below this have no pitch (0 Hz); frequencies of 0 or less map to it. */
constexpr float noPitchNote = -1500.0f;

/** The highest note mtof computes; anything above is treated as this note. */
constexpr float highestNote = 1499.0f;

/** The response-curve strength skewCurve accepts; at +-1 the curve divides 0 by 0. */
constexpr float maxSkew = 0.98f;

//==============================================================================
// Block allocation

/** Allocates count floats (4096 by default) and fills them with value. */
inline void allocateFilled (std::unique_ptr<float[]>& buffer, float value, size_t count = (size_t) constantBufferLength)
{
    buffer.reset (new float[count]);
    std::fill (buffer.get(), buffer.get() + count, value);
}

/** Frees the old block if any, allocates count floats and zero-fills them. */
inline void reallocateZeroed (std::unique_ptr<float[]>& buffer, size_t count)
{
    buffer.reset (new float[count]());
}

//==============================================================================
// Block helpers

/** dst = a * b + c element-wise; dst may be c (or a or b). */
inline void multiplyAdd (const float* a, const float* b, const float* c, float* dst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = a[i] * b[i] + c[i];
}

/** dst = src * gain + addend element-wise; dst may be addend (or src). */
inline void multiplyConstantAdd (const float* src, float gain, const float* addend, float* dst, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
        dst[i] = src[i] * gain + addend[i];
}

/** dst[i] = the table read at fractional position positions[i], linearly interpolated.
    Positions below 0 read the first entry, positions at or past the last entry (and
    NaN) read the last one, so nothing outside the table is ever read. */
inline void interpolateTable (const float* positions, const float* table, int tableSize, float* dst, VectorLength len) noexcept
{
    const float last = (float) (tableSize - 1);
    for (VectorLength i = 0; i < len; ++i)
    {
        const float a = positions[i];
        if (a < 0.0f)
        {
            dst[i] = table[0];
        }
        else if (a < last)
        {
            const int c = (int) std::floor (a);
            const double frac = (double) a - (double) c;
            dst[i] = (float) ((double) table[c] * (1.0 - frac) + frac * (double) table[c + 1]);
        }
        else
        {
            dst[i] = table[tableSize - 1];
        }
    }
}

/** Samples below level become -value, samples above it +value, samples equal to the
    level stay as they are. */
inline void signAroundLevel (const float* src, float level, float value, float* dst, VectorLength len) noexcept
{
    replaceBelow (src, dst, len, level, -value);
    replaceAboveInPlace (dst, len, level + std::numeric_limits<float>::min(), value);
}

//==============================================================================
// Scalars

/** std::round (x) without the call: each float or double gives the library's bits (a zero's
    sign kept, a signalling NaN quieted), so code run every block need not jump into libm for it.
    Inline for a loop that rounds at every pass, where a call would make it keep its values in
    memory around the call; roundHalfAway is the same, out of line, for the rest. */
template <typename Float>
inline Float roundHalfAwayInline (Float x) noexcept
{
    static_assert (std::is_floating_point_v<Float>);
    using Whole = std::conditional_t<sizeof (Float) == 4, int32_t, int64_t>;
    // From 2^23 (a double: 2^52) on the value holds no fraction; NaN fails the test too.
    constexpr auto noFraction = (Float) (Whole { 1 } << (std::numeric_limits<Float>::digits - 1));
    if (! (std::fabs (x) < noFraction))
        return x + (Float) 0;
    const auto whole = (Float) (Whole) x;
    // Exact: whole is x truncated, and both lie within a factor of two of each other.
    const Float rest = x - whole;
    const Float r = rest >= (Float) 0.5 ? whole + (Float) 1 : (rest <= (Float) -0.5 ? whole - (Float) 1 : whole);
    return std::copysign (r, x);
}

/** std::lround (x) without the call where the result fits a long; the library's own answer
    for NaN, infinities and the rest, which no caller meets in a block. Inline, as above. */
template <typename Float>
inline long roundToLongInline (Float x) noexcept
{
    const Float r = roundHalfAwayInline (x);
    return std::fabs (r) < (Float) 9.2233720368547758e18 ? (long) r : std::lround (x);
}

/** roundHalfAwayInline out of line: the marks and the period estimate round at a dozen places
    that all run in a block that places marks, and a copy at each took about two code lines. */
template <typename Float>
DK_OUT_OF_LINE Float roundHalfAway (Float x) noexcept
{
    return roundHalfAwayInline (x);
}

/** roundToLongInline out of line, as roundHalfAway. */
template <typename Float>
DK_OUT_OF_LINE long roundToLong (Float x) noexcept
{
    return roundToLongInline (x);
}

/** The result of a conversion whose input seldom moves (a parameter's semitones to a ratio, a
    note to a frequency), kept with the input it came from. The input is compared by its bits,
    so a NaN, an infinity or a zero's sign is converted as it came, and the result is always the
    conversion's own. A conversion must depend on its input alone. */
template <typename From, typename To>
class KeptConversion
{
public:
    template <typename Convert>
    To operator() (From x, Convert&& convert) noexcept
    {
        Bits bits;
        std::memcpy (&bits, &x, sizeof bits);
        if (! held || bits != inputBits)
        {
            result = convert (x);
            inputBits = bits;
            held = true;
        }
        return result;
    }

private:
    using Bits = std::conditional_t<sizeof (From) == 8, uint64_t, uint32_t>;
    static_assert (sizeof (From) == sizeof (Bits));
    Bits inputBits = 0;
    To result {};
    bool held = false;
};

/** round (x) != 0, halves away from zero; NaN counts as on. */
inline bool roundToBool (float x) noexcept
{
    return std::round (x) != 0.0f;
}

/** round (x) (halves away from zero), truncated to int. */
inline int roundToInt (float x) noexcept
{
    return (int) std::round (x);
}

/** Response curve: k = 0 leaves x unchanged, positive and negative k bend it opposite
    ways; 0 and 1 stay fixed. k is held inside +-0.98, where the curve is defined for
    every x in -1..1. */
inline float skewCurve (float x, float k) noexcept
{
    k = k > maxSkew ? maxSkew : (k < -maxSkew ? -maxSkew : k);
    return (x - x * k) / (k - 2.0f * std::fabs (x) * k + 1.0f);
}

/** floor (log2 (n)) for n >= 1; 0 for anything smaller. */
inline int log2Floor (int n) noexcept
{
    int r = 0;
    while (r < 30 && (1 << (r + 1)) <= n)
        ++r;
    return r;
}

/** 2 ^ floor (log2 (n)); 0 for 0. */
inline int floorPowerOfTwo (unsigned int n) noexcept
{
    return n == 0 ? 0 : 1 << log2Floor ((int) std::min (n, 1u << 30));
}

/** max (min (value, max), min) */
inline float clampValue (float value, float minimum, float maximum) noexcept
{
    return std::fmax (std::fmin (value, maximum), minimum);
}

/** 0 below 0, else min (value, max). */
inline int clampIndex (int value, int maximum) noexcept
{
    return value < 0 ? 0 : (value < maximum ? value : maximum);
}

/** lo + r % (hi - lo + 1) when lo < hi, else lo. */
inline int randomInt (RandomSource& random, int lo, int hi) noexcept
{
    return lo < hi ? lo + random.next() % (hi - lo + 1) : lo;
}

/** 0..1 */
inline float randomUnit (RandomSource& random) noexcept
{
    return (float) random.next() / (float) RandomSource::maxValue;
}

/** -1..1 */
inline float randomBipolar (RandomSource& random) noexcept
{
    return (randomUnit (random) - 0.5f) * 2.0f;
}

/** lo..hi */
inline float randomInRange (RandomSource& random, float lo, float hi) noexcept
{
    return randomUnit (random) * (hi - lo) + lo;
}

/** 2 ^ (semitones / 12) */
inline float semitonesToRatio (float semitones) noexcept
{
    return (float) std::pow (2.0, (double) semitones / 12.0);
}

//==============================================================================
// Notes and frequencies: note 0 is 8.175799 Hz, 12 notes per octave.

constexpr float noteToLogFrequency = 0.057762265f; // ln 2 / 12
constexpr float noteZeroFrequency = 8.175799f;
constexpr float logFrequencyToNote = 17.31234f; // 12 / ln 2
constexpr float noteZeroFrequencyReciprocal = 0.1223122f;

/** Note to Hz: 0 Hz at or below note -1500; notes above 1499 give note 1499's
    frequency (finite in single precision). */
inline float mtof (float note) noexcept
{
    if (note <= noPitchNote)
        return 0.0f;
    if (note > highestNote)
        note = highestNote;
    return noteZeroFrequency * std::exp (noteToLogFrequency * note);
}

/** Hz to note: frequencies of 0 or less, and NaN, give note -1500. */
inline float ftom (float frequency) noexcept
{
    if (frequency > 0.0f)
        return logFrequencyToNote * std::log (noteZeroFrequencyReciprocal * frequency);
    return noPitchNote;
}

/** mtof in place on a block, without the guards. */
inline void mtofBuffer (float* buffer, VectorLength len) noexcept
{
    vectorMultiplyConstant (buffer, noteToLogFrequency, buffer, len);
    vectorExp (buffer, buffer, len);
    vectorMultiplyConstant (buffer, noteZeroFrequency, buffer, len);
}

/** ftom in place on a block, without the guards. */
inline void ftomBuffer (float* buffer, VectorLength len) noexcept
{
    vectorMultiplyConstant (buffer, noteZeroFrequencyReciprocal, buffer, len);
    vectorLn (buffer, buffer, len);
    vectorMultiplyConstant (buffer, logFrequencyToNote, buffer, len);
}

/** One time in milliseconds to the per-sample step of a linear segment: 1000 / (ms * rate),
    with the time held inside 0.01 ms .. the largest float. */
inline float msToStep (float ms, float rate) noexcept
{
    ms = ms < 0.01f ? 0.01f : ms;
    ms = ms > std::numeric_limits<float>::max() ? std::numeric_limits<float>::max() : ms;
    return 1000.0f / (ms * rate);
}

/** msToStep on a block. */
inline void msToStep (const float* ms, float* steps, VectorLength len, double sampleRate) noexcept
{
    const auto rate = (float) sampleRate;
    for (VectorLength i = 0; i < len; ++i)
        steps[i] = msToStep (ms[i], rate);
}

} // namespace DorvikDSP
