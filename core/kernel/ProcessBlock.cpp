// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/kernel/ProcessBlock.h"

#include "core/kernel/WideLoops.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if DK_AVX_AT_RUN_TIME
#include <immintrin.h>

namespace
{
// The scan is asked many times a block of short buffers: where the processor has AVX,
// thirty-two samples a step halve its loop. The same unordered "not equal" test as the
// narrow loop, so the answer is the same.
__attribute__ ((target ("avx"))) bool differsFromInWide (const float* buffer, int64_t end, float first) noexcept
{
    const __m256 value = _mm256_set1_ps (first);
    for (int64_t i = 0; i < end; i += 32)
    {
        const __m256 a = _mm256_cmp_ps (_mm256_loadu_ps (buffer + i), value, _CMP_NEQ_UQ);
        const __m256 b = _mm256_cmp_ps (_mm256_loadu_ps (buffer + i + 8), value, _CMP_NEQ_UQ);
        const __m256 c = _mm256_cmp_ps (_mm256_loadu_ps (buffer + i + 16), value, _CMP_NEQ_UQ);
        const __m256 d = _mm256_cmp_ps (_mm256_loadu_ps (buffer + i + 24), value, _CMP_NEQ_UQ);
        if (_mm256_movemask_ps (_mm256_or_ps (_mm256_or_ps (a, b), _mm256_or_ps (c, d))) != 0)
            return true;
    }
    return false;
}

const bool wideScan = processorHasAvx();
} // namespace
#endif

bool ParameterValue::bufferIsConstantOver (int count) const noexcept
{
    return (settled != nullptr && count <= settled->length) || isConstantBuffer (buffer, count);
}

bool isConstantBuffer (const float* buffer, int64_t count) noexcept
{
    if (count <= 1)
        return true;
    const float first = buffer[0];
    // The first sample is compared too: it differs from itself only as a NaN, which the
    // next one would differ from anyway.
    int64_t i = 0;
#if DK_AVX_AT_RUN_TIME
    if (wideScan && count >= 32)
    {
        const int64_t wideEnd = count & ~int64_t { 31 };
        if (differsFromInWide (buffer, wideEnd, first))
            return false;
        if (wideEnd == count)
            return true;
        // The rest goes through the narrow loops.
        buffer += wideEnd;
        count -= wideEnd;
    }
#endif
#if defined(__SSE2__)
    const __m128 value = _mm_set1_ps (first);
    for (; i + 16 <= count; i += 16)
    {
        const __m128 a = _mm_cmpneq_ps (_mm_loadu_ps (buffer + i), value);
        const __m128 b = _mm_cmpneq_ps (_mm_loadu_ps (buffer + i + 4), value);
        const __m128 c = _mm_cmpneq_ps (_mm_loadu_ps (buffer + i + 8), value);
        const __m128 d = _mm_cmpneq_ps (_mm_loadu_ps (buffer + i + 12), value);
        if (_mm_movemask_ps (_mm_or_ps (_mm_or_ps (a, b), _mm_or_ps (c, d))) != 0)
            return false;
    }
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
