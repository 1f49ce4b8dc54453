// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/kernel/ProcessBlock.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool isConstantBuffer (const float* buffer, int64_t count) noexcept
{
    if (count <= 1)
        return true;
    const float first = buffer[0];
    int64_t i = 1;
#if defined(__SSE2__)
    // The first sample is compared too: it differs from itself only as a NaN, which the
    // next one would differ from anyway.
    const __m128 value = _mm_set1_ps (first);
    i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m128 a = _mm_cmpneq_ps (_mm_loadu_ps (buffer + i), value);
        const __m128 b = _mm_cmpneq_ps (_mm_loadu_ps (buffer + i + 4), value);
        const __m128 c = _mm_cmpneq_ps (_mm_loadu_ps (buffer + i + 8), value);
        const __m128 d = _mm_cmpneq_ps (_mm_loadu_ps (buffer + i + 12), value);
        if (_mm_movemask_ps (_mm_or_ps (_mm_or_ps (a, b), _mm_or_ps (c, d))) != 0)
            return false;
    }
    i = std::max<int64_t> (i, 1);
#endif
    for (; i + 8 <= count; i += 8)
    {
        bool differs = false;
        for (int64_t k = 0; k < 8; ++k)
            differs |= buffer[i + k] != first;
        if (differs)
            return false;
    }
    for (; i < count; ++i)
        if (buffer[i] != first)
            return false;
    return true;
}
