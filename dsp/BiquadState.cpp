// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/BiquadState.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The library reports the state size for a single section, and the buffer it allocates holds the
// filter state for this object's lifetime. A failed allocation throws instead of leaving the
// buffer null.
IPPBiquadState::IPPBiquadState()
{
    int size = 0;
    DorvikDSP::biquadGetStateSize (1, &size);
    workBuffer = static_cast<uint8_t*> (DorvikDSP::alignedMalloc (size));

    if (workBuffer == nullptr)
        throw std::bad_alloc();
}

IPPBiquadState::~IPPBiquadState()
{
    DorvikDSP::alignedFree (workBuffer);
}

void IPPBiquadState::design (const float* taps) noexcept
{
    // The state is rebuilt only when none exists (first use or after reset()) or when one of the
    // six taps differs exactly.
    if (state == nullptr || ! std::equal (taps, taps + 6, stateTaps))
    {
        // The delay values are saved before biquadInit rebuilds the state in the same buffer and
        // are put back after it, so a design change keeps the memory; with no state, the memory
        // starts at 0.
        const double memory[2] = { state != nullptr ? state->delay[0] : 0.0, state != nullptr ? state->delay[1] : 0.0 };
        DorvikDSP::biquadInit (&state, taps, 1, nullptr, workBuffer);
        state->delay[0] = memory[0];
        state->delay[1] = memory[1];
        // Recording the taps lets the next call with the same design skip the rebuild.
        std::copy (taps, taps + 6, stateTaps);
    }

    // Memory that is no longer a number would stay so for good: start again from silence.
    if (! std::isfinite (state->delay[0]) || ! std::isfinite (state->delay[1]))
        state->delay[0] = state->delay[1] = 0.0;
}

void IPPBiquadState::filter (float* samples, int count, const float* taps) noexcept
{
    // Designing before every run lets the taps change from one call to the next.
    design (taps);
    DorvikDSP::iirFilter (samples, samples, (DorvikDSP::VectorLength) count, state);
}

void IPPBiquadState::filterPair (IPPBiquadState* const sections[2], float* a, float* b, int count, const float* taps) noexcept
{
#if defined(__SSE2__)
    // Both sections are designed from the same taps, so reading the double taps from sections[0]
    // serves both lanes.
    for (int c = 0; c < 2; ++c)
        sections[c]->design (taps);

    // One lane a signal: each lane takes filter()'s steps in double, rounded to float at the end.
    const double* t = sections[0]->state->taps;
    const __m128d b0 = _mm_set1_pd (t[0]), b1 = _mm_set1_pd (t[1]), b2 = _mm_set1_pd (t[2]), a1 = _mm_set1_pd (t[3]), a2 = _mm_set1_pd (t[4]);
    // Lane 0 holds the memory of a's section and lane 1 that of b's; each biquadStep advances d0
    // and d1 by one sample.
    __m128d d0 = _mm_setr_pd (sections[0]->state->delay[0], sections[1]->state->delay[0]);
    __m128d d1 = _mm_setr_pd (sections[0]->state->delay[1], sections[1]->state->delay[1]);
    int i = 0;
    // Four samples a pass: both signals' four inputs are widened and the four outputs
    // narrowed and stored together, where one at a time each took its own inserts and
    // extracts; the steps between are the one-sample steps, in their order.
    for (; i + 4 <= count; i += 4)
    {
        const __m128 a4 = _mm_loadu_ps (a + i), b4 = _mm_loadu_ps (b + i);
        const __m128 early = _mm_unpacklo_ps (a4, b4), late = _mm_unpackhi_ps (a4, b4); // a, b at i, i + 1 and i + 2, i + 3
        // The four steps must run in sample order, because each one updates d0 and d1 for the
        // next.
        const __m128 y0 = _mm_cvtpd_ps (DorvikDSP::biquadStep (_mm_cvtps_pd (early), b0, b1, b2, a1, a2, d0, d1));
        const __m128 y1 = _mm_cvtpd_ps (DorvikDSP::biquadStep (_mm_cvtps_pd (_mm_movehl_ps (early, early)), b0, b1, b2, a1, a2, d0, d1));
        const __m128 y2 = _mm_cvtpd_ps (DorvikDSP::biquadStep (_mm_cvtps_pd (late), b0, b1, b2, a1, a2, d0, d1));
        const __m128 y3 = _mm_cvtpd_ps (DorvikDSP::biquadStep (_mm_cvtps_pd (_mm_movehl_ps (late, late)), b0, b1, b2, a1, a2, d0, d1));
        // first is a[i], b[i], a[i+1], b[i+1] and second the same for i+2 and i+3. Shuffle
        // (2,0,2,0) picks elements 0 and 2 of each, giving a's four outputs; (3,1,3,1) picks b's.
        const __m128 first = _mm_movelh_ps (y0, y1), second = _mm_movelh_ps (y2, y3);
        _mm_storeu_ps (a + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (b + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
    }
    // This loop handles the samples left after the groups of four: a count of 10 runs two groups
    // and then 2 single samples.
    for (; i < count; ++i)
    {
        const __m128d x = _mm_cvtps_pd (_mm_setr_ps (a[i], b[i], 0.0f, 0.0f));
        const __m128 y = _mm_cvtpd_ps (DorvikDSP::biquadStep (x, b0, b1, b2, a1, a2, d0, d1));
        a[i] = _mm_cvtss_f32 (y);
        b[i] = _mm_cvtss_f32 (_mm_shuffle_ps (y, y, 1));
    }
    // The lanes are written back to their own sections, so the next call, in pairs or alone,
    // continues from this memory.
    _mm_storel_pd (&sections[0]->state->delay[0], d0);
    _mm_storeh_pd (&sections[1]->state->delay[0], d0);
    _mm_storel_pd (&sections[0]->state->delay[1], d1);
    _mm_storeh_pd (&sections[1]->state->delay[1], d1);
#else
    // Without SSE2, each signal is filtered through its own section in turn.
    sections[0]->filter (a, count, taps);
    sections[1]->filter (b, count, taps);
#endif
}

void IPPBiquadState::filterPairInSeries (IPPBiquadState* const first[2], IPPBiquadState* const second[2], float* left, float* right,
                                         int count, const float* taps, const float* nextTaps) noexcept
{
#if defined(__SSE2__)
    // Each channel's two sections are designed from the shared taps, keeping each state's memory
    // as filter() would.
    for (int c = 0; c < 2; ++c)
    {
        first[c]->design (taps);
        second[c]->design (nextTaps);
    }

    // Both channels' sections hold the same design; one lane per channel.
    const double* t = first[0]->state->taps;
    const double* u = second[0]->state->taps;
    const __m128d b0 = _mm_set1_pd (t[0]), b1 = _mm_set1_pd (t[1]), b2 = _mm_set1_pd (t[2]), a1 = _mm_set1_pd (t[3]),
                  a2 = _mm_set1_pd (t[4]);
    const __m128d c0 = _mm_set1_pd (u[0]), c1 = _mm_set1_pd (u[1]), c2 = _mm_set1_pd (u[2]), e1 = _mm_set1_pd (u[3]),
                  e2 = _mm_set1_pd (u[4]);
    const auto memory = [] (IPPBiquadState* const s[2], int k) { return _mm_setr_pd (s[0]->state->delay[k], s[1]->state->delay[k]); };
    __m128d d0 = memory (first, 0), d1 = memory (first, 1);
    __m128d g0 = memory (second, 0), g1 = memory (second, 1);

    // The loop runs one sample at a time through both stages, so the second stage always sees the
    // first stage's output for that sample.
    for (int i = 0; i < count; ++i)
    {
        const __m128d x = _mm_cvtps_pd (_mm_setr_ps (left[i], right[i], 0.0f, 0.0f));
        const __m128d y = DorvikDSP::biquadStep (x, b0, b1, b2, a1, a2, d0, d1);

        // Rounded between the sections as the samples are between two calls.
        const __m128d v = _mm_cvtps_pd (_mm_cvtpd_ps (y));
        const __m128 z = _mm_cvtpd_ps (DorvikDSP::biquadStep (v, c0, c1, c2, e1, e2, g0, g1));
        left[i] = _mm_cvtss_f32 (z);
        right[i] = _mm_cvtss_f32 (_mm_shuffle_ps (z, z, 1));
    }

    const auto store = [] (IPPBiquadState* const s[2], __m128d m0, __m128d m1) {
        _mm_storeh_pd (&s[1]->state->delay[0], m0);
        _mm_storel_pd (&s[0]->state->delay[0], m0);
        _mm_storeh_pd (&s[1]->state->delay[1], m1);
        _mm_storel_pd (&s[0]->state->delay[1], m1);
    };
    store (first, d0, d1);
    store (second, g0, g1);
#else
    // Without SSE2, each channel's whole block goes through its first section and then its second.
    float* channels[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        first[c]->filter (channels[c], count, taps);
        second[c]->filter (channels[c], count, nextTaps);
    }
#endif
}
