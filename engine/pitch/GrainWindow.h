#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

/** The grains' sin^2 window, read from a table: a grain asks for its window every sample,
    and a sine per sample was a noticeable share of each voice's cost. */
namespace GrainWindow
{
/** Table points over one period of sin^2 (0 .. pi); linear interpolation between them
    stays within 2e-7 of sin^2. */
constexpr int tableSize = 4096;

/** sin^2 at tableSize + 1 even steps from 0 to pi, built before any audio runs. */
extern const std::array<float, tableSize + 1> table;

/** sin^2 (phase) for phase >= 0, in radians. */
inline float sinSquared (float phase) noexcept
{
    constexpr float pointsPerRadian = (float) ((double) tableSize / 3.14159265358979323846);
    const float x = std::max (phase, 0.0f) * pointsPerRadian;
    const auto whole = (long) x;
    const float frac = x - (float) whole;
    // sin^2 repeats every pi: a grain read past its end keeps the shape it would have had.
    const auto k = (size_t) (whole % tableSize);
    return table[k] + frac * (table[k + 1] - table[k]);
}
} // namespace GrainWindow
