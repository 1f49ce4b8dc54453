// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Cutting a stream into pushes: how much the next push takes.

#include <algorithm>

namespace dktest
{
/** The next push from pos: want samples, but not beyond end, and only up to stopAt
    when it lies inside, so the caller can act exactly there. */
inline int chunkUpTo (int pos, int want, int end, int stopAt)
{
    const int take = std::min (want, end - pos);
    return stopAt > pos && stopAt < pos + take ? stopAt - pos : take;
}
} // namespace dktest
