// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>

namespace MidiCurve
{
/** The response curve of the MIDI performance sources: k = 0 leaves x as it is, k > 0
    bends values towards 0 and k < 0 away from it; skew (+-1, k) = +-1.

    Kept here rather than taken from the DSP module because the kernel base decodes
    MIDI below the DSP layer; the formula is the same one the DSP units use. */
inline float skew (float x, float k) noexcept
{
    return (x - x * k) / (k - 2.0f * k * std::abs (x) + 1.0f);
}
} // namespace MidiCurve
