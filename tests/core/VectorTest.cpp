// SPDX-License-Identifier: GPL-3.0-or-later
// Fences vector primitives that disagree with a plain scalar loop, swap their operands, or read/write past len.
#include "core/math/Vector.h"
#include "core/math/WideVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace DorvikDSP;

namespace
{
// Sentinel written one past len in every buffer; expectMatches fails if a primitive changed it.
constexpr float guardValue = 12345.0f;

/** Inputs with a guard element after len, so writes past the end show up. */
struct Operands
{
    // Every buffer holds n + 1 floats, with the first n random and the last left as guardValue.
    // The seed depends only on n, so each fresh Operands of the same length holds identical data.
    explicit Operands (size_t n)
        : a (n + 1, guardValue), b (n + 1, guardValue), dst (n + 1, guardValue)
    {
        std::mt19937 gen (1234u + (unsigned) n);
        std::uniform_real_distribution<float> dist (-4.0f, 4.0f);
        // The positive range starts at 0.05, so sqrt, logarithms and pow never see zero or a
        // negative base.
        std::uniform_real_distribution<float> positive (0.05f, 4.0f);
        for (size_t i = 0; i < n; ++i)
        {
            a[i] = dist (gen);
            b[i] = dist (gen);
            positiveA.push_back (positive (gen));
        }
        // Gives positiveA the same n + 1 layout, ending in a guard, as the other buffers.
        positiveA.push_back (guardValue);
    }

    std::vector<float> a, b, dst, positiveA;
};

// A NaN expectation demands a NaN result, since NaN never compares equal. Other values pass within
// a relative tolerance of 1e-5 × max(1, |e|): e = 200 allows 0.002, while e = 0.3 allows 1e-5. The
// element at n must still hold the guard.
void expectMatches (const std::vector<float>& actual, size_t n, const std::function<float (size_t)>& expected, const std::string& what)
{
    for (size_t i = 0; i < n; ++i)
    {
        const float e = expected (i);
        if (std::isnan (e))
        {
            EXPECT_TRUE (std::isnan (actual[i])) << what << " at " << i;
        }
        else
        {
            EXPECT_NEAR (actual[i], e, 1e-5f * std::max (1.0f, std::fabs (e))) << what << " at " << i << " of " << n;
        }
    }
    EXPECT_EQ (actual[n], guardValue) << what << " wrote past len " << n;
}

// Parameterised over lengths 0, 1, 7, 64 and 4096: the empty call, two lengths that are not
// multiples of four, and two longer runs.
class VectorLengths : public ::testing::TestWithParam<size_t>
{
};

TEST_P (VectorLengths, BinaryOperationsMatchScalarLoopWithTheirOperandOrder)
{
    const size_t n = GetParam();
    const auto len = (VectorLength) n;

    struct Case
    {
        const char* name;
        std::function<void (const float*, const float*, float*)> run;
        std::function<float (float, float)> scalar;
    };
    // The scalar forms take x = a[i] and y = b[i], so subtract and divide are expected as b - a
    // and b / a, with the second operand first.
    const std::vector<Case> cases {
        { "vectorAdd", [&] (auto a, auto b, auto d) { vectorAdd (a, b, d, len); }, [] (float x, float y) { return x + y; } },
        { "vectorSubtract", [&] (auto a, auto b, auto d) { vectorSubtract (a, b, d, len); }, [] (float x, float y) { return y - x; } },
        { "vectorMultiply", [&] (auto a, auto b, auto d) { vectorMultiply (a, b, d, len); }, [] (float x, float y) { return x * y; } },
        { "vectorDivide", [&] (auto a, auto b, auto d) { vectorDivide (a, b, d, len); }, [] (float x, float y) { return y / x; } },
        { "vectorMaxEvery", [&] (auto a, auto b, auto d) { vectorMaxEvery (a, b, d, len); }, [] (float x, float y) { return std::max (x, y); } },
        { "vectorMinEvery", [&] (auto a, auto b, auto d) { vectorMinEvery (a, b, d, len); }, [] (float x, float y) { return std::min (x, y); } },
    };

    for (const auto& c : cases)
    {
        // A fresh Operands per case restores both the inputs and the guard that the previous case
        // may have changed.
        Operands ops (n);
        c.run (ops.a.data(), ops.b.data(), ops.dst.data());
        expectMatches (
            ops.dst, n, [&] (size_t i) { return c.scalar (ops.a[i], ops.b[i]); }, c.name);
    }

    Operands ops (n);
    // Uses positive bases, because pow of a negative base with a non-integer exponent is NaN.
    vectorPow (ops.positiveA.data(), ops.b.data(), ops.dst.data(), len);
    expectMatches (
        ops.dst, n, [&] (size_t i) { return std::pow (ops.positiveA[i], ops.b[i]); }, "vectorPow");

    Operands inPlace (n);
    // The expected sum is taken before the call, since vectorAddInPlace overwrites its second
    // argument with a + b.
    auto expectedSum = inPlace.b;
    for (size_t i = 0; i < n; ++i)
        expectedSum[i] += inPlace.a[i];
    vectorAddInPlace (inPlace.a.data(), inPlace.b.data(), len);
    expectMatches (
        inPlace.b, n, [&] (size_t i) { return expectedSum[i]; }, "vectorAddInPlace");
}

TEST_P (VectorLengths, ConstantOperationsMatchScalarLoop)
{
    const size_t n = GetParam();
    const auto len = (VectorLength) n;
    const float k = 1.75f;

    struct Case
    {
        const char* name;
        std::function<void (const float*, float*)> run;
        std::function<float (float)> scalar;
    };
    // The cube is compared against x * x * x, so vectorPowConstant with exponent 3 must also
    // handle the negative inputs in a. The last clampToLevel case passes mode 2, which is expected
    // to copy the input unchanged.
    const std::vector<Case> cases {
        { "vectorAddConstant", [&] (auto s, auto d) { vectorAddConstant (s, k, d, len); }, [&] (float x) { return x + k; } },
        { "vectorMultiplyConstant", [&] (auto s, auto d) { vectorMultiplyConstant (s, k, d, len); }, [&] (float x) { return x * k; } },
        { "vectorDivideConstant", [&] (auto s, auto d) { vectorDivideConstant (s, k, d, len); }, [&] (float x) { return x / k; } },
        { "constantDivideByVector", [&] (auto s, auto d) { constantDivideByVector (s, k, d, len); }, [&] (float x) { return k / x; } },
        { "vectorPowConstant", [&] (auto s, auto d) { vectorPowConstant (s, 3.0f, d, len); }, [&] (float x) { return x * x * x; } },
        { "vectorAbs", [&] (auto s, auto d) { vectorAbs (s, d, len); }, [] (float x) { return std::fabs (x); } },
        { "vectorExp", [&] (auto s, auto d) { vectorExp (s, d, len); }, [] (float x) { return std::exp (x); } },
        { "vectorSin", [&] (auto s, auto d) { vectorSin (s, d, len); }, [] (float x) { return std::sin (x); } },
        { "vectorCos", [&] (auto s, auto d) { vectorCos (s, d, len); }, [] (float x) { return std::cos (x); } },
        { "vectorAtan", [&] (auto s, auto d) { vectorAtan (s, d, len); }, [] (float x) { return std::atan (x); } },
        { "vectorTanh", [&] (auto s, auto d) { vectorTanh (s, d, len); }, [] (float x) { return std::tanh (x); } },
        { "vectorTrunc", [&] (auto s, auto d) { vectorTrunc (s, d, len); }, [] (float x) { return std::trunc (x); } },
        { "vectorRound", [&] (auto s, auto d) { vectorRound (s, d, len); }, [] (float x) { return std::round (x); } },
        { "vectorFrac", [&] (auto s, auto d) { vectorFrac (s, d, len); }, [] (float x) { return x - std::trunc (x); } },
        { "replaceBelow", [&] (auto s, auto d) { replaceBelow (s, d, len, 0.5f, -9.0f); }, [] (float x) { return x < 0.5f ? -9.0f : x; } },
        { "clampToLevel below", [&] (auto s, auto d) { clampToLevel (s, d, len, -1.0f, clampBelow); }, [] (float x) { return x < -1.0f ? -1.0f : x; } },
        { "clampToLevel above", [&] (auto s, auto d) { clampToLevel (s, d, len, 1.0f, clampAbove); }, [] (float x) { return x > 1.0f ? 1.0f : x; } },
        { "clampToLevel other mode copies", [&] (auto s, auto d) { clampToLevel (s, d, len, 1.0f, 2); }, [] (float x) { return x; } },
    };
    for (const auto& c : cases)
    {
        Operands ops (n);
        c.run (ops.a.data(), ops.dst.data());
        expectMatches (
            ops.dst, n, [&] (size_t i) { return c.scalar (ops.a[i]); }, c.name);
    }

    // Square root, ln and log10 run on positiveA, where every input is at least 0.05. Names and
    // scalar references are kept in two parallel vectors, paired by index c.
    const std::vector<std::pair<const char*, std::function<void (const float*, float*)>>> positiveCases {
        { "vectorSqrt", [&] (auto s, auto d) { vectorSqrt (s, d, len); } },
        { "vectorLn", [&] (auto s, auto d) { vectorLn (s, d, len); } },
        { "vectorLog10", [&] (auto s, auto d) { vectorLog10 (s, d, len); } },
    };
    const std::vector<std::function<float (float)>> positiveScalars {
        [] (float x) { return std::sqrt (x); },
        [] (float x) { return std::log (x); },
        [] (float x) { return std::log10 (x); },
    };
    for (size_t c = 0; c < positiveCases.size(); ++c)
    {
        Operands ops (n);
        positiveCases[c].second (ops.positiveA.data(), ops.dst.data());
        expectMatches (
            ops.dst, n, [&] (size_t i) { return positiveScalars[c](ops.positiveA[i]); }, positiveCases[c].first);
    }
}

TEST_P (VectorLengths, InPlaceFillAndSlopeMatchScalarLoop)
{
    const size_t n = GetParam();
    const auto len = (VectorLength) n;

    Operands ops (n);
    // Keeps a copy of the inputs before the in-place call overwrites them.
    auto original = ops.a;
    vectorAddConstantInPlace (0.5f, ops.a.data(), len);
    expectMatches (
        ops.a, n, [&] (size_t i) { return original[i] + 0.5f; }, "vectorAddConstantInPlace");

    // Reassigning a fresh Operands restores both the original inputs and the guard before the next
    // primitive runs.
    ops = Operands (n);
    original = ops.a;
    vectorSquareInPlace (ops.a.data(), len);
    expectMatches (
        ops.a, n, [&] (size_t i) { return original[i] * original[i]; }, "vectorSquareInPlace");

    ops = Operands (n);
    original = ops.a;
    // With clampAbove at level 0, every positive value becomes 0, which is min(x, 0).
    clampToLevelInPlace (ops.a.data(), len, 0.0f, clampAbove);
    expectMatches (
        ops.a, n, [&] (size_t i) { return std::min (original[i], 0.0f); }, "clampToLevelInPlace");

    ops = Operands (n);
    original = ops.a;
    replaceAboveInPlace (ops.a.data(), len, 1.0f, 7.0f);
    expectMatches (
        ops.a, n, [&] (size_t i) { return original[i] > 1.0f ? 7.0f : original[i]; }, "replaceAboveInPlace");

    ops = Operands (n);
    vectorSet (2.5f, ops.dst.data(), len);
    expectMatches (
        ops.dst, n, [] (size_t) { return 2.5f; }, "vectorSet");

    ops = Operands (n);
    vectorZero (ops.dst.data(), len);
    expectMatches (
        ops.dst, n, [] (size_t) { return 0.0f; }, "vectorZero");

    ops = Operands (n);
    // Takes a byte count rather than an element count: 7 floats become 28 bytes, so the guard at
    // index n checks the byte arithmetic too.
    bytesZero (ops.dst.data(), len * (VectorLength) sizeof (float));
    expectMatches (
        ops.dst, n, [] (size_t) { return 0.0f; }, "bytesZero");

    ops = Operands (n);
    // Element i is expected to be start + i × step: i = 4 gives 1 - 1 = 0, and i = 7 gives -0.75.
    vectorSlope (ops.dst.data(), len, 1.0f, -0.25f);
    expectMatches (
        ops.dst, n, [] (size_t i) { return 1.0f - 0.25f * (float) i; }, "vectorSlope");
}

TEST_P (VectorLengths, StatisticsMatchScalarLoop)
{
    const size_t n = GetParam();
    if (n == 0)
        return; // statistics of nothing are undefined; callers never ask

    Operands ops (n);
    // For n = 7: a[3] = 9, a[6] = 9 and a[0] = -11, so the maximum is 9 at index 3, the minimum is
    // -11 and the largest magnitude is 11. For n = 1, only a[0] = 9 is set.
    ops.a[n / 2] = 9.0f;                        // a clear maximum ...
    ops.a[n - 1] = n > 1 ? 9.0f : ops.a[n - 1]; // ... occurring twice: the first wins
    ops.a[0] = n > 2 ? -11.0f : ops.a[0];

    float mx = 0, mn = 0, mx2 = 0, mn2 = 0, mabs = 0;
    // Starts at -1, which no reference index can be, so a vectorMaxIndex that never writes the
    // index fails.
    int index = -1;
    const auto len = (VectorLength) n;
    vectorMax (ops.a.data(), len, &mx);
    vectorMin (ops.a.data(), len, &mn);
    vectorMinMax (ops.a.data(), len, &mn2, &mx2);
    vectorMaxAbs (ops.a.data(), len, &mabs);
    float mxi = 0;
    vectorMaxIndex (ops.a.data(), len, &mxi, &index);

    // The strict > keeps the earlier index on a tie, which is the rule vectorMaxIndex must follow.
    float refMax = ops.a[0], refMin = ops.a[0], refAbs = 0.0f;
    int refIndex = 0;
    for (size_t i = 0; i < n; ++i)
    {
        if (ops.a[i] > refMax)
        {
            refMax = ops.a[i];
            refIndex = (int) i;
        }
        refMin = std::min (refMin, ops.a[i]);
        refAbs = std::max (refAbs, std::fabs (ops.a[i]));
    }
    // Exact equality is required because each statistic must be one of the input elements, not a
    // computed value.
    EXPECT_EQ (mx, refMax);
    EXPECT_EQ (mn, refMin);
    EXPECT_EQ (mx2, refMax);
    EXPECT_EQ (mn2, refMin);
    EXPECT_EQ (mabs, refAbs);
    EXPECT_EQ (mxi, refMax);
    EXPECT_EQ (index, refIndex);
}

// The stereo pair's sums are each channel's own, to the bit, and stay within len.
TEST_P (VectorLengths, WidePairAddIsEachChannelsOwnAdd)
{
    const size_t n = GetParam();
    // right holds n + 3 floats, but both adds run over only n, so the whole-buffer memcmp also
    // requires the three extra elements to come out identical from both paths.
    Operands left (n), right (n + 3);
    // Copies of each channel's b receive the single-channel wide::add, giving the reference that
    // addPair must reproduce.
    auto plainLeft = left.b, plainRight = right.b;
    DorvikDSP::wide::add (plainLeft.data(), left.a.data(), (int) n);
    DorvikDSP::wide::add (plainRight.data(), right.a.data(), (int) n);
    DorvikDSP::wide::addPair (left.b.data(), right.b.data(), left.a.data(), right.a.data(), (int) n);
    // memcmp compares bits, so any difference in rounding or operation order between addPair and
    // two separate adds fails.
    EXPECT_EQ (0, std::memcmp (left.b.data(), plainLeft.data(), left.b.size() * sizeof (float)));
    EXPECT_EQ (0, std::memcmp (right.b.data(), plainRight.data(), right.b.size() * sizeof (float)));
    EXPECT_EQ (left.b[n], guardValue);
}

INSTANTIATE_TEST_SUITE_P (Lengths, VectorLengths, ::testing::Values (size_t { 0 }, size_t { 1 }, size_t { 7 }, size_t { 64 }, size_t { 4096 }));

// The largest element's first place, however ties, signed zeros and NaNs fall across
// the four-lane part and the tail: always the element a plain scan settles on.
TEST (VectorPrimitives, MaxIndexIsTheFirstPlaceOfTheLargestWhateverTheLayout)
{
    // In the reference scan, v[i] > refMax is false whenever either side is NaN, so a NaN never
    // replaces the maximum. A leading NaN, however, stays as the result: {nan, 1, ...} expects
    // index 0 with that NaN, and {-5, nan, ...} expects index 0 with -5.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::vector<float> values;
    };
    // For signed zeros, neither -0 > 0 nor 0 > -0 holds, so the first zero wins with its own sign:
    // {-0, 0, ...} must return index 0 and -0.0.
    const Case cases[] = {
        { { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { { 8, 1, 2, 3, 4, 5, 6, 8 } },
        { { 1, 2, 9, 3, 4, 9, 6, 7, 9 } },
        { { 1, 2, 3, 4, 5, 6, 7, 8, 2, 30 } },
        { { -0.0f, 0.0f, -1, -2, -3, -4, -5, -6 } },
        { { -1, -2, 0.0f, -0.0f, -3, -4, -5, -6, -0.0f } },
        { { -1, -2, -0.0f, 0.0f, -3, -4, -5, -6, 0.0f } },
        { { nan, 1, 2, 3, 4, 5, 6, 7 } },
        { { 1, nan, 2, 3, 40, nan, 6, 7, nan } },
        { { 1, 2, 3, 4, 50, 6, 7, 8, nan, 3, 50, nan, 2 } },
        { { -5, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan } },
        { { 3, 2, 1 } },
    };
    for (const auto& c : cases)
    {
        const auto& v = c.values;
        float refMax = v[0];
        int refIndex = 0;
        for (size_t i = 1; i < v.size(); ++i)
            if (v[i] > refMax)
            {
                refMax = v[i];
                refIndex = (int) i;
            }
        float mx = 0.0f;
        int index = -1;
        vectorMaxIndex (v.data(), (VectorLength) v.size(), &mx, &index);
        // &c - cases is the position of the case in the array, printed on failure.
        EXPECT_EQ (index, refIndex) << "case " << (&c - cases);
        // Compares bits, so returning +0 for -0, or a different NaN, fails even where == would
        // pass or fail differently.
        EXPECT_EQ (std::memcmp (&mx, &refMax, sizeof (float)), 0) << "case " << (&c - cases);
    }
}

TEST (VectorPrimitives, SubtractAndDivideTakeTheirOperandsInReverse)
{
    const float a[] = { 1.0f, 2.0f };
    const float b[] = { 10.0f, 20.0f };
    float d[2];
    // b - a gives 10 - 1 = 9 and 20 - 2 = 18; b / a below gives 10 / 1 and 20 / 2, both 10.
    vectorSubtract (a, b, d, 2);
    EXPECT_EQ (d[0], 9.0f);
    EXPECT_EQ (d[1], 18.0f);
    vectorDivide (a, b, d, 2);
    EXPECT_EQ (d[0], 10.0f);
    EXPECT_EQ (d[1], 10.0f);
}

TEST (VectorPrimitives, FracKeepsTheSignAndRoundGoesAwayFromZero)
{
    const float src[] = { -0.25f, 2.5f, -2.5f, 1.75f };
    float d[4];
    // Frac is x - trunc(x): -0.25 stays -0.25, and 1.75 gives 0.75.
    vectorFrac (src, d, 4);
    EXPECT_EQ (d[0], -0.25f);
    EXPECT_EQ (d[3], 0.75f);
    // std::round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3, not ties-to-even.
    vectorRound (src, d, 4);
    EXPECT_EQ (d[1], 3.0f);
    EXPECT_EQ (d[2], -3.0f);
}

TEST (VectorPrimitives, FracIsTheScalarFormToTheBitAtEveryEdge)
{
    // Zeros of both signs, halves, the last fractional floats below 2^23, whole floats
    // above it and beyond the integer range, infinities and a NaN: each must come out as
    // x - trunc (x) does, in the four-wide part and in the tail alike.
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> edges { 0.0f, -0.0f, 0.5f, -0.5f, 0.75f, -0.75f, 1.0f, -1.0f, 1.0e-40f, -1.0e-40f,
                                     8388607.5f, -8388607.5f, 8388608.0f, -8388608.0f, 8388609.0f, 3.0e9f, -3.0e9f,
                                     2147483648.0f, -2147483648.0f, 1.0e30f, -1.0e30f, inf, -inf,
                                     std::numeric_limits<float>::quiet_NaN(), 123.456f, -123.456f, 0.99999994f, -0.99999994f };
    // Dropping 0 to 3 leading values shifts every edge value through each position modulo four
    // across the four runs.
    for (size_t start = 0; start < 4; ++start)
    {
        std::vector<float> src (edges.begin() + (long) start, edges.end()), dst (src.size());
        vectorFrac (src.data(), dst.data(), (VectorLength) src.size());
        for (size_t i = 0; i < src.size(); ++i)
        {
            // For example, 8388607.5 gives 0.5, 1e-40 (a subnormal) gives itself, and an infinity
            // gives inf - inf, which is NaN.
            const float expected = src[i] - std::trunc (src[i]);
            // The results are copied into integers with memcpy, so equality is exact in sign of
            // zero and NaN bits without type punning through pointers.
            uint32_t a, e;
            std::memcpy (&a, &dst[i], sizeof a);
            std::memcpy (&e, &expected, sizeof e);
            EXPECT_EQ (a, e) << "frac of " << src[i] << " from offset " << start;
        }
    }
}

TEST (VectorPrimitives, ConstantExponentBuffersCubeAndTakeCubeRoots)
{
    // Every element of powerThreeBuffer is expected to act as exponent 3: 2^3 = 8 at both ends.
    // The read at index 4095 needs constantBufferLength of at least 4096.
    std::vector<float> x (constantBufferLength, 2.0f), y (constantBufferLength);
    vectorPow (x.data(), powerThreeBuffer, y.data(), constantBufferLength);
    EXPECT_EQ (y.front(), 8.0f);
    EXPECT_EQ (y.back(), 8.0f);
    vectorPow (y.data(), powerOneThirdBuffer, x.data(), constantBufferLength);
    // The cube root of 8 must come back within 1e-6 of 2.
    EXPECT_NEAR (x.back(), 2.0f, 1e-6f);
    EXPECT_EQ (powerOneThirdBuffer[4095], 0.33333334f);
}

TEST (VectorPrimitives, AlignedMallocIsAlignedAndRefusesEmptyBlocks)
{
    // Both a zero and a negative size must give nullptr, while 100 bytes must come back on a
    // 64-byte boundary.
    EXPECT_EQ (alignedMalloc (0), nullptr);
    EXPECT_EQ (alignedMalloc (-5), nullptr);
    void* p = alignedMalloc (100);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ ((reinterpret_cast<uintptr_t> (p) % 64), 0u);
    alignedFree (p);
    cpuDispatchInit(); // nothing to select, must simply return
}

TEST (RecursiveFilters, BiquadCascadeMatchesDirectFormDifferenceEquation)
{
    // Two sections of a gentle low-pass, against y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
    const float taps[] = { 0.2f, 0.4f, 0.2f, 1.0f, -0.5f, 0.3f,
                           0.1f, 0.2f, 0.1f, 1.0f, -0.9f, 0.25f };
    // The work buffer is sized from the reported state size for two sections, plus 64 bytes.
    int size = 0;
    biquadGetStateSize (2, &size);
    std::vector<uint8_t> work ((size_t) size + 64);
    IirState* state = nullptr;
    // Each section's six taps are b0 b1 b2 a0 a1 a2. The reference below starts every section from
    // zero memory, so the nullptr delay line must give the same zeroed start.
    biquadInit (&state, taps, 2, nullptr, work.data());

    std::vector<float> x (300), y (300);
    std::mt19937 gen (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (auto& v : x)
        v = dist (gen);
    // Run in two calls: the memory carries over.
    iirFilter (x.data(), y.data(), 100, state);
    iirFilter (x.data() + 100, y.data() + 100, 200, state);

    // The reference runs in double, one section at a time, with each section's output feeding the
    // next; the float cascade must stay within 1e-5 of it.
    std::vector<double> stage (x.begin(), x.end());
    for (int s = 0; s < 2; ++s)
    {
        const float* t = taps + 6 * s;
        std::vector<double> out (stage.size());
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (size_t i = 0; i < stage.size(); ++i)
        {
            // t[3] is a0 = 1 and goes unused; a1 and a2 are subtracted, matching the sign
            // convention of the taps.
            out[i] = t[0] * stage[i] + t[1] * x1 + t[2] * x2 - t[4] * y1 - t[5] * y2;
            x2 = x1;
            x1 = stage[i];
            y2 = y1;
            y1 = out[i];
        }
        stage = out;
    }
    for (size_t i = 0; i < y.size(); ++i)
        EXPECT_NEAR (y[i], stage[i], 1e-5) << i;
}

TEST (RecursiveFilters, OrderOneFilterStartsFromItsDelayLine)
{
    // b = {0, 1}, a = {1, -1}: a running sum that starts at the delay-line value.
    const float taps[] = { 0.0f, 1.0f, 1.0f, -1.0f };
    const float seed = 5.0f;
    int size = 0;
    iirGetStateSize (1, &size);
    std::vector<uint8_t> work ((size_t) size);
    IirState* state = nullptr;
    iirInit (&state, taps, 1, &seed, work.data());

    float data[] = { 1.0f, 2.0f, 3.0f, 4.0f };
    iirFilter (data, data, 4, state); // in place
    // With b0 = 0, each output is the delay value before the input is added: 5, then 5 + 1 = 6, 6
    // + 2 = 8, 8 + 3 = 11, leaving 11 + 4 = 15 in the delay line.
    EXPECT_EQ (data[0], 5.0f);
    EXPECT_EQ (data[1], 6.0f);
    EXPECT_EQ (data[2], 8.0f);
    EXPECT_EQ (data[3], 11.0f);
    float memory = 0;
    iirGetDelayLine (state, &memory);
    EXPECT_EQ (memory, 15.0f);
}
} // namespace
