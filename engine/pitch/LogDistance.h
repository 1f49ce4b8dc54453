// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <limits>

/** Whether two periods lie within a distance of each other as a natural logarithm of their
    ratio, |log (ratio)| against range, the same answer as the library's log gives for every
    ratio, without calling it. The marks and the period estimate ask it a few times at every
    mark, and each call fetched the library's log code again.

    The ratios that pass form one stretch [lowest, highest] of the numbers: the library's log
    rises with its argument, and near the bounds neighbouring arguments differ in their
    logarithm by dozens of its last bits, so no rounding can turn it back. The bounds are
    found once, where the library is loaded, by asking the library's log itself at the
    numbers around exp (+-range). T is float (logf) or double; strict asks < range, else
    <= range. */
template <typename T, bool strict>
class LogDistance
{
public:
    explicit LogDistance (T range) noexcept
        : lowest (bound (range, false)),
          highest (bound (range, true))
    {
    }

    /** |log (ratio)| < range (strict) or <= range: false for a ratio of 0, below 0, infinite
        or not a number, as there. */
    bool within (T ratio) const noexcept { return ratio >= lowest && ratio <= highest; }

    /** |log (ratio)| >= range (strict) or > range: true for 0 (log gives -inf), false below 0
        and for not a number (log gives NaN, which compares false), as there. */
    bool beyond (T ratio) const noexcept { return ratio > highest || (ratio < lowest && ! (ratio < T (0))); }

private:
    static bool passes (T ratio, T range) noexcept
    {
        const T distance = std::abs (std::log (ratio));
        return strict ? distance < range : distance <= range;
    }

    /** The highest ratio that passes near exp (range) (above), or the lowest near
        exp (-range). */
    static T bound (T range, bool above) noexcept
    {
        const T inf = std::numeric_limits<T>::infinity();
        T x = std::exp (above ? range : -range);
        const T outwards = above ? inf : T (0);
        const T inwards = above ? T (0) : inf;
        while (passes (x, range))
            x = std::nextafter (x, outwards);
        while (! passes (x, range))
            x = std::nextafter (x, inwards);
        return x;
    }

    T lowest, highest;
};
