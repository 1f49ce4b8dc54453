// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** The grains' sin^2 window. A grain asks for its window every sample; a polynomial
    keeps that cheap (a sine per sample was a noticeable share of each voice's cost) and,
    unlike a table, lets the window loop run several samples at a time. */
namespace GrainWindow
{
/** half's steps for a float or for floats side by side (whose arithmetic takes a float on
    either side): one expression, so every lane has the bits half gives it. */
template <typename Floats>
inline Floats halfSteps (Floats u) noexcept
{
    // sin^2 (u pi / 2) = (1 + sin (pi z)) / 2 with z = u - 1/2, |pi z| <= pi / 2.
    const Floats x = 3.14159265358979f * (u - 0.5f);
    const Floats x2 = x * x;
    const Floats sine = x * (1.0f + x2 * (-1.6666667e-1f + x2 * (8.3333333e-3f + x2 * (-1.9841270e-4f + x2 * (2.7557319e-6f + x2 * -2.5052108e-8f)))));
    return 0.5f + 0.5f * sine;
}

/** sin^2 (u pi / 2) for u in [0, 1], within 2e-7: the window's rising half at u, its
    falling half at 1 - u. */
inline float half (float u) noexcept
{
    return halfSteps (u);
}

#if defined(__GNUC__)
#define DK_GRAIN_WINDOW_FOUR 1
/** Four floats in one vector: the sine level's window is worked out four values at a
    time, as each new (period, half) pair costs a polynomial a sample. */
using Four = float __attribute__ ((vector_size (16)));
using FourDoubles = double __attribute__ ((vector_size (32)));

/** half of each of four values, each with half's bits. */
inline Four halfOfFour (Four u) noexcept
{
    return halfSteps (u);
}

/** half (float (1 - i per)) for each of four whole numbers i, 1 - i per taken in double as
    the grains' sine level takes it. */
inline Four halfOfFourFromDoubles (FourDoubles i, double per) noexcept
{
    return halfOfFour (__builtin_convertvector(1.0 - i * per, Four));
}
#else
#define DK_GRAIN_WINDOW_FOUR 0
#endif

} // namespace GrainWindow
