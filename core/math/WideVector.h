// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** Element-wise loops the voices run on every block, built for AVX and for the baseline
    (core/kernel/WideLoops.h). Each sample takes one product or sum, the same in either
    build, so they give vectorAdd's and vectorMultiply's bits. Out of line: one copy of each
    serves every caller. The destination never overlaps the other buffers. */
namespace DorvikDSP::wide
{
/** dst[i] += src[i]. */
void add (float* __restrict dst, const float* src, int count) noexcept;
/** dst[i] *= factors[i]. */
void multiply (float* __restrict dst, const float* factors, int count) noexcept;
/** dst[i] *= k. */
void scale (float* __restrict dst, float k, int count) noexcept;
/** Both channels times the same factors. */
void multiplyPair (float* __restrict left, float* __restrict right, const float* factors, int count) noexcept;
/** Both channels times k. */
void scalePair (float* __restrict left, float* __restrict right, float k, int count) noexcept;
/** Each channel's source added to it; neither destination overlaps a buffer. */
void addPair (float* __restrict left, float* __restrict right, const float* leftSource, const float* rightSource,
              int count) noexcept;
} // namespace DorvikDSP::wide
