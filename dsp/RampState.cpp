// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/RampState.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::unique_ptr<IPPRampState> IPPRampState::create()
{
    return std::unique_ptr<IPPRampState> (new IPPRampState());
}

void IPPRampState::accumulate (float start, const float* increments, float* dst, DorvikDSP::VectorLength len) noexcept
{
    // The order-1 filter's steps with its taps (b = 0, 1; a = 1, -1) written in, so the
    // sums and their rounding are the vector library's filter's: y = 0 x + d, then
    // d = 1 x - (-1) y + 0. The products by 0 and the added 0 stay, as they decide the
    // sign of a zero.
    double d = (double) start;
    for (DorvikDSP::VectorLength i = 0; i < len; ++i)
    {
        const double x = increments[i];
        const double y = 0.0 * x + d;
        d = 1.0 * x - -1.0 * y + 0.0;
        dst[i] = (float) y;
    }
}

void IPPRampState::accumulatePair (const float start[2], const float* const increments[2], float* const dst[2],
                                   DorvikDSP::VectorLength len) noexcept
{
#if defined(__SSE2__)
    // One lane a ramp, through accumulate's very steps.
    const __m128d zero = _mm_set1_pd (0.0), one = _mm_set1_pd (1.0), minusOne = _mm_set1_pd (-1.0);
    __m128d d = _mm_setr_pd ((double) start[0], (double) start[1]);
    const auto step = [&] (__m128d x) {
        const __m128d y = _mm_add_pd (_mm_mul_pd (zero, x), d);
        d = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (one, x), _mm_mul_pd (minusOne, y)), zero);
        return _mm_cvtpd_ps (y);
    };
    DorvikDSP::VectorLength i = 0;
    // Four samples a pass: both ramps' four increments are widened and the four sums
    // narrowed and stored together, where one at a time each took its own inserts and
    // extracts; the steps between are the one-sample steps, in their order.
    for (; i + 4 <= len; i += 4)
    {
        const __m128 first4 = _mm_loadu_ps (increments[0] + i), second4 = _mm_loadu_ps (increments[1] + i);
        const __m128 early = _mm_unpacklo_ps (first4, second4), late = _mm_unpackhi_ps (first4, second4);
        const __m128 y0 = step (_mm_cvtps_pd (early));
        const __m128 y1 = step (_mm_cvtps_pd (_mm_movehl_ps (early, early)));
        const __m128 y2 = step (_mm_cvtps_pd (late));
        const __m128 y3 = step (_mm_cvtps_pd (_mm_movehl_ps (late, late)));
        const __m128 low = _mm_movelh_ps (y0, y1), high = _mm_movelh_ps (y2, y3);
        _mm_storeu_ps (dst[0] + i, _mm_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (dst[1] + i, _mm_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1)));
    }
    for (; i < len; ++i)
    {
        const __m128d x = _mm_cvtps_pd (_mm_setr_ps (increments[0][i], increments[1][i], 0.0f, 0.0f));
        const __m128d y = _mm_add_pd (_mm_mul_pd (zero, x), d);
        d = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (one, x), _mm_mul_pd (minusOne, y)), zero);
        const __m128 out = _mm_cvtpd_ps (y);
        dst[0][i] = _mm_cvtss_f32 (out);
        dst[1][i] = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, 1));
    }
#else
    for (int k = 0; k < 2; ++k)
    {
        double d = (double) start[k];
        for (DorvikDSP::VectorLength i = 0; i < len; ++i)
        {
            const double x = increments[k][i];
            const double y = 0.0 * x + d;
            d = 1.0 * x - -1.0 * y + 0.0;
            dst[k][i] = (float) y;
        }
    }
#endif
}

void accumulateRamp (float start, const float* increments, float* dst, DorvikDSP::VectorLength len, IPPRampState& rampState) noexcept
{
    rampState.accumulate (start, increments, dst, len);
}
