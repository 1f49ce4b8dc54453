// SPDX-License-Identifier: GPL-3.0-or-later
// Fences wrong note/frequency conversion at the no-pitch edges, a skew curve that turns into NaN at full strength, and table reads outside the table.
#include "core/kernel/ProcessBlock.h"
#include "core/math/MathHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

using namespace DorvikDSP;

namespace
{
// Each row pairs a note number with its frequency, checking both directions. The tolerance grows
// with the frequency because a float's absolute error grows with its size. The round trip back to
// a note always uses 1e-3. Rows 57, 69 and 81 are an octave apart, so their frequencies double:
// 220, 440, 880.
TEST (NoteFrequency, ScalarConversionTable)
{
    struct Case
    {
        float note;
        float hz;
        float tolerance;
    };
    const Case cases[] = {
        { 0.0f, 8.175799f, 1e-5f },
        { 12.0f, 16.351598f, 1e-4f },
        { 57.0f, 220.0f, 1e-3f },
        { 69.0f, 440.0f, 2e-3f },
        { 81.0f, 880.0f, 4e-3f },
        { 60.0f, 261.6256f, 2e-3f },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (mtof (c.note), c.hz, c.tolerance) << c.note;
        EXPECT_NEAR (ftom (c.hz), c.note, 1e-3f) << c.hz;
    }
}

// At -1500 and below, mtof returns exactly zero, and ftom maps zero, negative, NaN and negative
// infinity back to -1500, so the two ends meet. Just above -1500 the result is a tiny non-negative
// value rather than a jump.
TEST (NoteFrequency, NoPitchEdges)
{
    EXPECT_EQ (mtof (-1500.0f), 0.0f);
    EXPECT_EQ (mtof (-3000.0f), 0.0f);
    const float tiny = mtof (-1499.9f);
    EXPECT_GE (tiny, 0.0f);
    EXPECT_LT (tiny, 1e-30f);

    // High notes are capped. 2000 gives the same value as 1499, which is finite but above 3e38,
    // close to the float maximum. A NaN note still passes through as NaN rather than being capped.
    EXPECT_EQ (mtof (2000.0f), mtof (1499.0f));
    EXPECT_TRUE (std::isfinite (mtof (1499.0f)));
    EXPECT_GT (mtof (1499.0f), 3.0e38f);
    EXPECT_TRUE (std::isnan (mtof (std::numeric_limits<float>::quiet_NaN())));

    EXPECT_EQ (ftom (0.0f), -1500.0f);
    EXPECT_EQ (ftom (-5.0f), -1500.0f);
    // Negative zero is handled like positive zero, so the sign of zero cannot leak into the
    // result.
    EXPECT_EQ (ftom (-0.0f), -1500.0f);
    EXPECT_EQ (ftom (std::numeric_limits<float>::quiet_NaN()), -1500.0f);
    EXPECT_EQ (ftom (-std::numeric_limits<float>::infinity()), -1500.0f);
}

// The buffer forms work in place, so the same vector is converted to Hz and then back to notes.
// Each value is compared with the scalar call within a relative error of 1e-4 of that value.
TEST (NoteFrequency, BufferFormsAgreeWithScalarInsideTheGuards)
{
    std::vector<float> notes { 0.0f, 33.5f, 69.0f, 100.0f, 127.0f };
    auto hz = notes;
    mtofBuffer (hz.data(), (VectorLength) hz.size());
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_NEAR (hz[i], mtof (notes[i]), 1e-4f * mtof (notes[i]));
    ftomBuffer (hz.data(), (VectorLength) hz.size());
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_NEAR (hz[i], notes[i], 1e-3f);
}

// Zero and one stay fixed for every strength, including the full ±1 that is held back internally.
// At strength 0 the curve is exactly the identity, bit for bit.
TEST (SkewCurve, FixedPointsAndIdentity)
{
    for (float k : { -1.0f, -0.98f, -0.5f, 0.0f, 0.5f, 0.98f, 1.0f })
    {
        EXPECT_NEAR (skewCurve (0.0f, k), 0.0f, 1e-6f) << k;
        EXPECT_NEAR (skewCurve (1.0f, k), 1.0f, 1e-5f) << k;
    }
    for (float x : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        EXPECT_EQ (skewCurve (x, 0.0f), x);
}

TEST (SkewCurve, FullStrengthStaysFiniteAndEqualsTheStrongestAllowedCurve)
{
    // At k = +-1 the raw formula is 0/0 at one end; the curve is held at +-0.98.
    for (float x = -1.0f; x <= 1.0f; x += 0.125f)
    {
        EXPECT_TRUE (std::isfinite (skewCurve (x, 1.0f))) << x;
        EXPECT_TRUE (std::isfinite (skewCurve (x, -1.0f))) << x;
        // These equalities are exact, so full strength and anything beyond it (here -7) must take
        // the very same path as ±0.98, not merely come close.
        EXPECT_EQ (skewCurve (x, 1.0f), skewCurve (x, 0.98f));
        EXPECT_EQ (skewCurve (x, -7.0f), skewCurve (x, -0.98f));
    }
    // Opposite strengths bend opposite ways.
    EXPECT_LT (skewCurve (0.5f, 0.5f), 0.5f);
    EXPECT_GT (skewCurve (0.5f, -0.5f), 0.5f);
}

TEST (ScalarHelpers, RoundingAndClamping)
{
    // The rows show roundToBool is not a plain comparison with 0.5: -0.5 and NaN both give true.
    EXPECT_TRUE (roundToBool (0.6f));
    EXPECT_FALSE (roundToBool (0.4f));
    EXPECT_TRUE (roundToBool (-0.5f));
    EXPECT_TRUE (roundToBool (std::numeric_limits<float>::quiet_NaN()));
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ (roundToInt (2.5f), 3);
    EXPECT_EQ (roundToInt (-2.5f), -3);
    EXPECT_EQ (roundToInt (2.49f), 2);

    // The upper bound is inclusive: 12 against 10 gives 10, not 9.
    EXPECT_EQ (clampIndex (-3, 10), 0);
    EXPECT_EQ (clampIndex (12, 10), 10);
    EXPECT_EQ (clampIndex (4, 10), 4);
    EXPECT_EQ (clampValue (5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ (clampValue (-5.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ (clampValue (0.5f, 0.0f, 1.0f), 0.5f);

    // The result is the largest power of two not above the input. 2205 and 2400 both give 2048, an
    // exact power such as 4096 is returned unchanged, and 1 gives 1.
    EXPECT_EQ (floorPowerOfTwo (2205u), 2048);
    EXPECT_EQ (floorPowerOfTwo (2400u), 2048);
    EXPECT_EQ (floorPowerOfTwo (4096u), 4096);
    EXPECT_EQ (floorPowerOfTwo (1u), 1);

    EXPECT_NEAR (semitonesToRatio (12.0f), 2.0f, 1e-6f);
    EXPECT_NEAR (semitonesToRatio (-12.0f), 0.5f, 1e-6f);
    // Seven semitones is 2^(7/12), about 1.4983.
    EXPECT_NEAR (semitonesToRatio (7.0f), 1.4983071f, 1e-6f);
}

TEST (ScalarHelpers, InlineRoundingOfEveryFloatIsTheLibrarys)
{
    // Every bit pattern: halves either way, the last values with a fraction, whole values past
    // 2^23, a zero's sign, infinities and NaNs of every payload.
    // In four quarters side by side: the library's calls take half a minute in a row.
    constexpr int quarters = 4;
    // Each thread writes only its own slot of these arrays, so no locking is needed, and the
    // results are read only after every join.
    std::array<uint64_t, quarters> wrong {};
    std::array<uint32_t, quarters> firstWrong {};
    std::vector<std::thread> threads;
    for (int q = 0; q < quarters; ++q)
        threads.emplace_back ([q, &wrong, &firstWrong] {
            // Quarter q starts at q·2^30, so the four ranges of 2^30 patterns together cover all
            // 2^32 float bit patterns exactly once.
            const uint32_t from = (uint32_t) q << 30;
            for (uint32_t k = 0; k < (1u << 30); ++k)
            {
                const uint32_t bits = from + k;
                float x, inline_, library;
                // memcpy reinterprets the bits without undefined behaviour. Comparing the results
                // as bits (a, b) rather than as floats makes NaN payloads and the sign of zero
                // count.
                std::memcpy (&x, &bits, sizeof x);
                inline_ = roundHalfAway (x);
                library = std::round (x);
                uint32_t a, b;
                std::memcpy (&a, &inline_, sizeof a);
                std::memcpy (&b, &library, sizeof b);
                // The post-increment makes the condition true only on the first mismatch in a
                // quarter, so firstWrong keeps that first bit pattern and later mismatches only
                // raise the count.
                if (a != b || roundToLong (x) != std::lround (x))
                    firstWrong[(size_t) q] = wrong[(size_t) q]++ == 0 ? bits : firstWrong[(size_t) q];
            }
        });
    for (auto& t : threads)
        t.join();
    for (int q = 0; q < quarters; ++q)
        EXPECT_EQ (0u, wrong[(size_t) q]) << "the first at bits 0x" << std::hex << firstWrong[(size_t) q];
}

TEST (ScalarHelpers, InlineRoundingOfDoublesIsTheLibrarys)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // The fixed values aim at the hard spots: the largest double below one half, halves that must
    // round away, values with a fraction just below 2^52, whole values above that, values near the
    // edge of the 64-bit integer range, subnormals, infinities and several NaNs.
    std::vector<double> values = { 0.0, -0.0, 0.49999999999999994, -0.49999999999999994, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5,
                                   4503599627370495.5, -4503599627370495.5, 4503599627370496.0, 4503599627370497.0,
                                   9007199254740993.0, 9.2233720368547758e18, -9.2233720368547758e18, 1.0e19, -1.0e19,
                                   1.0e300, -1.0e300, std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::min(),
                                   inf, -inf, nan, -nan, std::numeric_limits<double>::signaling_NaN() };
    // Each half from -2^20 to 2^20 and its neighbours, then values spread over every binade.
    for (int k = -(1 << 20); k <= (1 << 20); ++k)
    {
        // Each half, its two nearest neighbours and the integer below it are added, so a rounding
        // that is off by one ulp at a half shows up.
        const double half = (double) k + 0.5;
        values.insert (values.end(), { half, std::nextafter (half, -inf), std::nextafter (half, inf), (double) k });
    }
    // Exponents from -1100 to 1100 run past both ends of the double range, so ldexp also yields
    // subnormals, zeros and infinities. The mantissas include values one ulp from 1.75 and from 2.
    for (int e = -1100; e <= 1100; ++e)
        for (const double m : { 1.0, 1.25, 1.5, 1.7500000000000002, 1.9999999999999998 })
            values.insert (values.end(), { std::ldexp (m, e), -std::ldexp (m, e) });
    for (const double x : values)
    {
        const double inline_ = roundHalfAway (x), library = std::round (x);
        // ASSERT stops at the first mismatch, so a broken rounding reports one hexfloat value
        // instead of millions.
        ASSERT_EQ (0, std::memcmp (&inline_, &library, sizeof x)) << std::hexfloat << x;
        ASSERT_EQ (roundToLong (x), std::lround (x)) << std::hexfloat << x;
    }
}

TEST (ScalarHelpers, AKeptConversionIsTheConversionWorkedOutAgain)
{
    // Inputs that stand still, move, come back, cross a zero's sign and meet infinities and
    // NaNs of other payloads, starting on the zero a fresh result would hold: each call gives
    // what the conversion gives afresh, for conversions that tell all of those apart.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // otherNan is built from raw bits so that the inputs hold NaNs whose bits differ from the
    // library's quiet NaN.
    float otherNan;
    const uint32_t otherNanBits = 0x7fc01234u;
    std::memcpy (&otherNan, &otherNanBits, sizeof otherNan);
    const float inputs[] = { 0.0f, 0.0f, -0.0f, 3.0f, 3.0f, -6.0f, 3.0f, inf, -inf, nan, otherNan, -nan, 12.25f, 12.25f, -0.0f, 0.0f };

    // The wrappers cover different result types: a float result whose sign follows the input, a
    // bit pattern, a double computed from a float, and a double input that becomes a 64-bit
    // pattern.
    const auto awayFromZero = [] (float x) { return x + std::copysign (2.0f, x); };
    const auto bitsOf = [] (float x) {
        uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    };
    const auto ratio = [] (float x) { return std::pow (2.0, (double) x / 12.0); };
    DorvikDSP::KeptConversion<float, float> keptAway;
    DorvikDSP::KeptConversion<float, uint32_t> keptBits;
    DorvikDSP::KeptConversion<float, double> keptRatio;
    DorvikDSP::KeptConversion<double, uint64_t> keptWideBits;
    int k = 0;
    for (const float x : inputs)
    {
        // Each kept result is compared with a fresh call of the same function. Bits are compared
        // wherever the sign of zero or a NaN payload could hide a stale result.
        const float r = keptAway (x, awayFromZero), plainR = awayFromZero (x);
        EXPECT_EQ (bitsOf (r), bitsOf (plainR)) << "input " << k;
        EXPECT_EQ (keptBits (x, bitsOf), bitsOf (x)) << "input " << k;
        const double q = keptRatio (x, ratio), plainQ = ratio (x);
        EXPECT_EQ (0, std::memcmp (&q, &plainQ, sizeof q)) << "input " << k;
        const auto wideBitsOf = [] (double y) {
            uint64_t b;
            std::memcpy (&b, &y, sizeof b);
            return b;
        };
        // Scaling by 0.1 in double gives the double-input converter its own sequence of equal,
        // changing, signed-zero, infinite and NaN inputs.
        const double wide = (double) x * 0.1;
        EXPECT_EQ (keptWideBits (wide, wideBitsOf), wideBitsOf (wide)) << "input " << k;
        ++k;
    }
}

TEST (ScalarHelpers, RandomValuesStayInTheirRangesAndFollowTheSeed)
{
    // Two sources with the same seed must give the same sequence. So b is advanced by exactly the
    // same calls as a, even where its value is discarded, to keep the two in step.
    RandomSource a (99), b (99);
    for (int i = 0; i < 2000; ++i)
    {
        // Both bounds are inclusive, so 3 and 7 are allowed results.
        const int r = randomInt (a, 3, 7);
        EXPECT_GE (r, 3);
        EXPECT_LE (r, 7);
        EXPECT_EQ (r, randomInt (b, 3, 7));
        const float u = randomUnit (a);
        EXPECT_GE (u, 0.0f);
        EXPECT_LE (u, 1.0f);
        randomUnit (b);
        const float bi = randomBipolar (a);
        EXPECT_GE (bi, -1.0f);
        EXPECT_LE (bi, 1.0f);
        randomBipolar (b);
        const float ir = randomInRange (a, -2.0f, 6.0f);
        EXPECT_GE (ir, -2.0f);
        EXPECT_LE (ir, 6.0f);
        randomInRange (b, -2.0f, 6.0f);
    }
    // With equal bounds the single value comes back. With reversed bounds (9, 2) the first bound
    // is returned.
    EXPECT_EQ (randomInt (a, 5, 5), 5);
    EXPECT_EQ (randomInt (a, 9, 2), 9);
}

TEST (BlockHelpers, InterpolateTableNeverReadsOutside)
{
    // Positions are read as indices into the four entries. Anything below 0 clamps to the first
    // entry, and anything at or past 3, or NaN, clamps to the last.
    const float table[] = { 0.0f, 10.0f, 20.0f, 40.0f };
    const float positions[] = { -0.5f, 0.0f, 2.25f, 3.0f, 7.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f };
    float out[7];
    interpolateTable (positions, table, 4, out, 7);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[1], 0.0f);
    // 2.25 lies a quarter of the way from index 2 to index 3, so the result is 0.75·20 + 0.25·40 =
    // 25.
    EXPECT_FLOAT_EQ (out[2], 0.75f * 20.0f + 0.25f * 40.0f);
    EXPECT_EQ (out[3], 40.0f);
    EXPECT_EQ (out[4], 40.0f);
    EXPECT_EQ (out[5], 40.0f);
    // 0.5 is halfway between 0 and 10, giving 5.
    EXPECT_FLOAT_EQ (out[6], 5.0f);
}

TEST (BlockHelpers, SignAroundLevelAndMultiplyAdd)
{
    const float src[] = { 0.2f, 0.7f, 0.5f };
    float out[3];
    // Values below the level give -1 and values above it give +1, both scaled by the third
    // argument. A value exactly at the level gives 0.5 here, not 0.
    signAroundLevel (src, 0.5f, 1.0f, out, 3);
    EXPECT_EQ (out[0], -1.0f);
    EXPECT_EQ (out[1], 1.0f);
    EXPECT_EQ (out[2], 0.5f);

    const float a[] = { 1.0f, 2.0f, 3.0f };
    const float b[] = { 4.0f, 5.0f, 6.0f };
    float c[] = { 1.0f, 1.0f, 1.0f };
    // Passing c as both the addend and the output checks that the result can overwrite its own
    // input: 1·4 + 1 = 5 and 3·6 + 1 = 19.
    multiplyAdd (a, b, c, c, 3); // in place on the addend
    EXPECT_EQ (c[0], 5.0f);
    EXPECT_EQ (c[2], 19.0f);
    float d[] = { 1.0f, 1.0f, 1.0f };
    multiplyConstantAdd (a, 2.0f, d, d, 3);
    // 2·2 + 1 = 5.
    EXPECT_EQ (d[1], 5.0f);

    std::unique_ptr<float[]> block;
    // The test reads index 4095, so allocateFilled gives at least 4096 entries. reallocateZeroed
    // then replaces the block with zeros, and index 9 is read after resizing to 10.
    allocateFilled (block, 0.25f);
    EXPECT_EQ (block[0], 0.25f);
    EXPECT_EQ (block[4095], 0.25f);
    reallocateZeroed (block, 10);
    EXPECT_EQ (block[9], 0.0f);
}

TEST (MsToStep, TimesBecomePerSampleSteps)
{
    // An empty subclass of ProcessBlock is enough to reach msToStep. prepare must run first so
    // that the sample rate of 48000 is known.
    struct Unit : ProcessBlock
    {
    } unit;
    unit.prepare (1, 48000.0);
    const float ms[] = { 10.0f, 0.0f, -3.0f, 0.005f, 1000.0f, std::numeric_limits<float>::infinity() };
    float steps[6];
    unit.msToStep (ms, steps, 6);
    // 10 ms at 48 kHz is 480 samples, so the per-sample step is 1/480.
    EXPECT_FLOAT_EQ (steps[0], 1.0f / 480.0f);
    // Times are held to at least 0.01 ms, which is 0.48 samples, so the largest step is 1000/480 ≈
    // 2.083. Zero, negative times and 0.005 ms all give this step.
    const float floorStep = 1000.0f / (0.01f * 48000.0f);
    EXPECT_FLOAT_EQ (steps[1], floorStep);
    EXPECT_FLOAT_EQ (steps[2], floorStep);
    EXPECT_FLOAT_EQ (steps[3], floorStep);
    EXPECT_FLOAT_EQ (steps[4], 1.0f / 48000.0f);
    // An infinite time must still give a finite, non-negative step instead of NaN.
    EXPECT_TRUE (std::isfinite (steps[5]));
    EXPECT_GE (steps[5], 0.0f);
}
} // namespace
