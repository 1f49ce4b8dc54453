// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/DoubleFilter.h"

#include "core/math/MathHelpers.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr float resonanceDb = -3.0f;
} // namespace

DoubleFilter::DoubleFilter() = default;

void DoubleFilter::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
    memory.assign ((size_t) (2 * std::max (numChannels, 0)), Integrators {});
    designKnown = false; // the design depends on the rate
}

void DoubleFilter::reset()
{
    std::fill (memory.begin(), memory.end(), Integrators {});
}

void DoubleFilter::noteToCutoffHz (float* buffer, int count) const noexcept
{
    using namespace DorvikDSP;

    if (count <= 0)
        return;

    const auto len = (VectorLength) count;
    mtofBuffer (buffer, len);
    clampToLevelInPlace (buffer, len, 20.0f, clampBelow);
    clampToLevelInPlace (buffer, len, (float) (sampleRate / 2.1), clampAbove);
}

DoubleFilter::Section DoubleFilter::sectionFor (float cutoffHz, float rate, bool highPass) noexcept
{
    // K and Q as BiquadCoefficients forms them, so the response is the same section's.
    const auto g = (double) std::tan ((float) (3.141592653589793 * (double) cutoffHz / (double) rate));
    const auto k = 1.0 / (double) (float) std::pow (10.0, (double) resonanceDb * 0.05);
    const double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;

    // Per sample, with integrators s1 and s2 and input x: v1 = a1 s1 + a2 (x - s2) is the
    // band, v2 = s2 + a2 s1 + a3 (x - s2) the low-pass, x - k v1 - v2 the high-pass; the
    // integrators take 2 v1 - s1 and 2 v2 - s2.
    Section section;
    section.m11 = 2.0 * a1 - 1.0;
    section.m12 = -2.0 * a2;
    section.n1 = 2.0 * a2;
    section.m21 = 2.0 * a2;
    section.m22 = 1.0 - 2.0 * a3;
    section.n2 = 2.0 * a3;
    if (highPass)
    {
        section.c1 = -k * a1 - a2;
        section.c2 = k * a2 - (1.0 - a3);
        section.d = 1.0 - k * a2 - a3;
    }
    else
    {
        section.c1 = a2;
        section.c2 = 1.0 - a3;
        section.d = a3;
    }
    return section;
}

void DoubleFilter::designFor (float control) noexcept
{
    if (designKnown && control == lastControl)
        return;
    float cutoffs[2] = { (0.8f * (control - 0.5f) + 0.08f) * 254.0f, (0.8f * control + 0.15f) * 254.0f };
    noteToCutoffHz (cutoffs, 2);
    highPass = sectionFor (cutoffs[0], (float) sampleRate, true);
    lowPass = sectionFor (cutoffs[1], (float) sampleRate, false);
    lastControl = control;
    designKnown = true;
}

void DoubleFilter::keepFinite (Integrators& m) noexcept
{
    if (! std::isfinite (m.first + m.second))
        m = {};
}

void DoubleFilter::filterChannel (float* samples, int count, int channel) noexcept
{
    auto& hp = memory[(size_t) (2 * channel)];
    auto& lp = memory[(size_t) (2 * channel + 1)];
    const auto h = highPass, l = lowPass;
    double h1 = hp.first, h2 = hp.second, l1 = lp.first, l2 = lp.second;

    for (int i = 0; i < count; ++i)
    {
        const double x = samples[i];
        const double high = h.c1 * h1 + h.c2 * h2 + h.d * x;
        const double nextH1 = h.m11 * h1 + h.m12 * h2 + h.n1 * x;
        h2 = h.m21 * h1 + h.m22 * h2 + h.n2 * x;
        h1 = nextH1;

        samples[i] = (float) (l.c1 * l1 + l.c2 * l2 + l.d * high);
        const double nextL1 = l.m11 * l1 + l.m12 * l2 + l.n1 * high;
        l2 = l.m21 * l1 + l.m22 * l2 + l.n2 * high;
        l1 = nextL1;
    }

    hp = { h1, h2 };
    lp = { l1, l2 };
    keepFinite (hp);
    keepFinite (lp);
}

void DoubleFilter::process (float* samples, int count, int channel, const DoubleFilterParameters* parameters)
{
    if (count <= 0 || parameters == nullptr || parameters->control == nullptr || channel < 0 || channel >= channelCount
        || (size_t) (2 * channel + 1) >= memory.size())
        return;

    designFor (parameters->control[0]);
    filterChannel (samples, count, channel);
}

void DoubleFilter::processStereo (float* left, float* right, int count, const DoubleFilterParameters* parameters)
{
#if defined(__SSE2__)
    if (count <= 0 || parameters == nullptr || parameters->control == nullptr || channelCount < 2 || memory.size() < 4)
    {
        process (left, count, 0, parameters);
        process (right, count, 1, parameters);
        return;
    }
    designFor (parameters->control[0]);

    // One lane per channel: the two channels' sums run side by side.
    struct Lanes
    {
        __m128d m11, m12, n1, m21, m22, n2, c1, c2, d;
    };
    const auto lanes = [] (const Section& s) {
        return Lanes { _mm_set1_pd (s.m11), _mm_set1_pd (s.m12), _mm_set1_pd (s.n1), _mm_set1_pd (s.m21), _mm_set1_pd (s.m22),
                       _mm_set1_pd (s.n2), _mm_set1_pd (s.c1), _mm_set1_pd (s.c2), _mm_set1_pd (s.d) };
    };
    const auto h = lanes (highPass), l = lanes (lowPass);
    __m128d h1 = _mm_setr_pd (memory[0].first, memory[2].first), h2 = _mm_setr_pd (memory[0].second, memory[2].second);
    __m128d l1 = _mm_setr_pd (memory[1].first, memory[3].first), l2 = _mm_setr_pd (memory[1].second, memory[3].second);
    const auto sum = [] (__m128d a, __m128d x, __m128d b, __m128d y, __m128d c, __m128d z) {
        return _mm_add_pd (_mm_add_pd (_mm_mul_pd (a, x), _mm_mul_pd (b, y)), _mm_mul_pd (c, z));
    };

    for (int i = 0; i < count; ++i)
    {
        const __m128d x = _mm_cvtps_pd (_mm_setr_ps (left[i], right[i], 0.0f, 0.0f));
        const __m128d high = sum (h.c1, h1, h.c2, h2, h.d, x);
        const __m128d nextH1 = sum (h.m11, h1, h.m12, h2, h.n1, x);
        h2 = sum (h.m21, h1, h.m22, h2, h.n2, x);
        h1 = nextH1;

        const __m128 out = _mm_cvtpd_ps (sum (l.c1, l1, l.c2, l2, l.d, high));
        const __m128d nextL1 = sum (l.m11, l1, l.m12, l2, l.n1, high);
        l2 = sum (l.m21, l1, l.m22, l2, l.n2, high);
        l1 = nextL1;
        left[i] = _mm_cvtss_f32 (out);
        right[i] = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, 1));
    }

    double store[2][4];
    _mm_storeu_pd (store[0], h1);
    _mm_storeu_pd (store[1], h2);
    _mm_storeu_pd (store[0] + 2, l1);
    _mm_storeu_pd (store[1] + 2, l2);
    for (int c = 0; c < 2; ++c)
    {
        memory[(size_t) (2 * c)] = { store[0][c], store[1][c] };
        memory[(size_t) (2 * c + 1)] = { store[0][2 + c], store[1][2 + c] };
        keepFinite (memory[(size_t) (2 * c)]);
        keepFinite (memory[(size_t) (2 * c + 1)]);
    }
#else
    process (left, count, 0, parameters);
    process (right, count, 1, parameters);
#endif
}
