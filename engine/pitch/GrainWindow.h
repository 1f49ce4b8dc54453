// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** The grains' sin^2 window. A grain asks for its window every sample; a polynomial
    keeps that cheap (a sine per sample was a noticeable share of each voice's cost) and,
    unlike a table, lets the window loop run several samples at a time. */
namespace GrainWindow
{
/** sin^2 (u pi / 2) for u in [0, 1], within 2e-7: the window's rising half at u, its
    falling half at 1 - u. */
inline float half (float u) noexcept
{
    // sin^2 (u pi / 2) = (1 + sin (pi z)) / 2 with z = u - 1/2, |pi z| <= pi / 2.
    const float x = 3.14159265358979f * (u - 0.5f);
    const float x2 = x * x;
    const float sine = x * (1.0f + x2 * (-1.6666667e-1f + x2 * (8.3333333e-3f + x2 * (-1.9841270e-4f + x2 * (2.7557319e-6f + x2 * -2.5052108e-8f)))));
    return 0.5f + 0.5f * sine;
}
} // namespace GrainWindow
