// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a ratio test that answers otherwise than the library's log would.
#include "engine/pitch/LogDistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
template <typename T, typename Bits>
T fromBits (Bits bits)
{
    T x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

template <typename T, typename Bits>
Bits toBits (T x)
{
    Bits bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

/** Counts the ratios where within or beyond differs from the library's log: every pattern
    of bits within reach of either bound, the numbers around 1, a stride over all patterns
    (both signs, subnormals, infinities, NaNs) and the special values. */
template <typename T, typename Bits, bool strict>
int64_t disagreements (T range, Bits reach, Bits stride)
{
    const LogDistance<T, strict> distance (range);
    int64_t wrong = 0;
    const auto check = [&] (T ratio) {
        const T logDistance = std::abs (std::log (ratio));
        const bool byLog = strict ? logDistance < range : logDistance <= range;
        const bool beyondByLog = strict ? logDistance >= range : logDistance > range;
        if (distance.within (ratio) != byLog || distance.beyond (ratio) != beyondByLog)
            ++wrong;
    };
    for (const T centre : { (T) std::exp (range), (T) std::exp (-range), T (1) })
    {
        const Bits c = toBits<T, Bits> (centre);
        for (Bits b = c - reach; b != c + reach; ++b)
            check (fromBits<T, Bits> (b));
    }
    for (Bits b = 0; b < std::numeric_limits<Bits>::max() - stride; b += stride)
        check (fromBits<T, Bits> (b));
    const T inf = std::numeric_limits<T>::infinity();
    for (const T x : { T (0), -T (0), inf, -inf, std::numeric_limits<T>::quiet_NaN(), -T (1), std::numeric_limits<T>::denorm_min(), std::numeric_limits<T>::max() })
        check (x);
    return wrong;
}
} // namespace

TEST (LogDistance, AnswersAsTheLibrarysLogForEveryRatio)
{
    // The ranges the marks and the period estimate ask, in floats and in doubles, strict and not.
    EXPECT_EQ ((disagreements<float, uint32_t, true> (0.06f, 1u << 22, 997u)), 0);
    EXPECT_EQ ((disagreements<float, uint32_t, false> (0.06f, 1u << 22, 997u)), 0);
    EXPECT_EQ ((disagreements<double, uint64_t, true> ((double) 0.06f, 1ull << 21, 0x0000'1000'0000'0001ull)), 0);
    EXPECT_EQ ((disagreements<double, uint64_t, false> (0.06, 1ull << 21, 0x0000'1000'0000'0001ull)), 0);
    // A range as wide as an octave's and one far narrower: the bounds hold there too.
    EXPECT_EQ ((disagreements<double, uint64_t, false> (0.6931471805599453, 1ull << 20, 0x0000'1000'0000'0001ull)), 0);
    EXPECT_EQ ((disagreements<float, uint32_t, true> (0.001f, 1u << 20, 4093u)), 0);
}
