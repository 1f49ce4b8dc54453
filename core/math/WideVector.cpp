// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/math/WideVector.h"

#include "core/kernel/WideLoops.h"

namespace DorvikDSP::wide
{
// dst is __restrict, so the compiler may assume src never overlaps it; a count of zero or less
// runs no iteration and leaves dst as it was.
DK_WIDE_LOOPS void add (float* __restrict dst, const float* src, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        dst[i] += src[i];
}

DK_WIDE_LOOPS void multiply (float* __restrict dst, const float* factors, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        dst[i] *= factors[i];
}

DK_WIDE_LOOPS void scale (float* __restrict dst, float k, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        dst[i] *= k;
}

// One loop reads each factor once for both channels; left, right and factors must be three
// separate buffers because both destinations are __restrict.
DK_WIDE_LOOPS void multiplyPair (float* __restrict left, float* __restrict right, const float* factors, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        left[i] *= factors[i];
        right[i] *= factors[i];
    }
}

DK_WIDE_LOOPS void scalePair (float* __restrict left, float* __restrict right, float k, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        left[i] *= k;
        right[i] *= k;
    }
}

// Left only ever takes leftSource and right only rightSource, so the channels never mix.
DK_WIDE_LOOPS void addPair (float* __restrict left, float* __restrict right, const float* leftSource, const float* rightSource,
                            int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        left[i] += leftSource[i];
        right[i] += rightSource[i];
    }
}
} // namespace DorvikDSP::wide
