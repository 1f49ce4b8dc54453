// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/DoubleFilter.h"

#include "core/math/MathHelpers.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if DK_DOUBLE_FILTER_AVX
#include <immintrin.h>
#endif

namespace
{
constexpr float resonanceDb = -3.0f;
} // namespace

DoubleFilter::DoubleFilter() = default;

void DoubleFilter::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
#if DK_DOUBLE_FILTER_AVX
    wide = wideWhereAvailable && __builtin_cpu_supports ("avx");
#endif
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

void DoubleFilter::keepLanes (const double (&store)[2][4]) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        memory[(size_t) (2 * c)] = { store[0][c], store[1][c] };
        memory[(size_t) (2 * c + 1)] = { store[0][2 + c], store[1][2 + c] };
        keepFinite (memory[(size_t) (2 * c)]);
        keepFinite (memory[(size_t) (2 * c + 1)]);
    }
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
#if DK_DOUBLE_FILTER_AVX
    if (wide)
    {
        filterStereoWide (left, right, count);
        return;
    }
#endif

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
    keepLanes (store);
#else
    process (left, count, 0, parameters);
    process (right, count, 1, parameters);
#endif
}

void DoubleFilter::processStereoPair (DoubleFilter& first, DoubleFilter& second, float* firstLeft, float* firstRight, float* secondLeft,
                                      float* secondRight, int count, const DoubleFilterParameters* firstParameters,
                                      const DoubleFilterParameters* secondParameters)
{
#if DK_DOUBLE_FILTER_AVX
    if (first.filtersWide (count, firstParameters) && second.filtersWide (count, secondParameters))
    {
        first.designFor (firstParameters->control[0]);
        second.designFor (secondParameters->control[0]);
        filterStereoWidePair (first, second, firstLeft, firstRight, secondLeft, secondRight, count);
        return;
    }
#endif
    first.processStereo (firstLeft, firstRight, count, firstParameters);
    second.processStereo (secondLeft, secondRight, count, secondParameters);
}

#if DK_DOUBLE_FILTER_AVX
bool DoubleFilter::filtersWide (int count, const DoubleFilterParameters* parameters) const noexcept
{
#if defined(__SSE2__)
    return wide && count > 0 && parameters != nullptr && parameters->control != nullptr && channelCount >= 2 && memory.size() >= 4;
#else
    return false;
#endif
}

namespace
{
#define DK_WIDE __attribute__ ((target ("avx"), always_inline)) inline

DK_WIDE __m256d sumOfThree (__m256d a, __m256d x, __m256d b, __m256d y, __m256d c, __m256d z)
{
    return _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (a, x), _mm256_mul_pd (b, y)), _mm256_mul_pd (c, z));
}

struct WideSection
{
    __m256d m11, m12, n1, m21, m22, n2, c1, c2, d;
};

/** One step of the four lanes: the output, and the integrators moved on. */
DK_WIDE __m256d wideStep (const WideSection& w, __m256d& s1, __m256d& s2, __m256d in)
{
    const __m256d out = sumOfThree (w.c1, s1, w.c2, s2, w.d, in);
    const __m256d next1 = sumOfThree (w.m11, s1, w.m12, s2, w.n1, in);
    s2 = sumOfThree (w.m21, s1, w.m22, s2, w.n2, in);
    s1 = next1;
    return out;
}

/** The sample i of both channels in the low lanes, previous's low lanes in the high ones. */
DK_WIDE __m256d stepInput (const float* left, const float* right, int i, __m256d previous)
{
    const __m128d low = _mm_cvtps_pd (_mm_setr_ps (left[i], right[i], 0.0f, 0.0f));
    return _mm256_insertf128_pd (_mm256_castpd128_pd256 (low), _mm256_castpd256_pd128 (previous), 1);
}

DK_WIDE void writeHighLanes (float* left, float* right, int i, __m256d out)
{
    const __m128 both = _mm_cvtpd_ps (_mm256_extractf128_pd (out, 1));
    left[i] = _mm_cvtss_f32 (both);
    right[i] = _mm_cvtss_f32 (_mm_shuffle_ps (both, both, 1));
}

/** The high lanes of four steps' outputs: both channels of four samples from i on. */
DK_WIDE void writeHighLanes4 (float* left, float* right, int i, const __m256d (&outs)[4])
{
    const __m128 first = _mm256_cvtpd_ps (_mm256_permute2f128_pd (outs[0], outs[1], 0x31));
    const __m128 second = _mm256_cvtpd_ps (_mm256_permute2f128_pd (outs[2], outs[3], 0x31));
    _mm_storeu_ps (left + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
    _mm_storeu_ps (right + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
}

#undef DK_WIDE
} // namespace

namespace
{
/** One filter's four lanes, a step at a time. */
struct WideLanes
{
    WideSection w;
    __m256d s1, s2, out;
    float* left;
    float* right;
};
} // namespace

// Inlined into each entry point below, so each filter count is compiled on its own and
// pays nothing at run time for sharing these steps.
template <int Filters>
__attribute__ ((target ("avx"), always_inline)) inline void DoubleFilter::filterStereoWideLanes (DoubleFilter* const (&filters)[Filters],
                                                                                                 float* const (&lefts)[Filters],
                                                                                                 float* const (&rights)[Filters],
                                                                                                 int count) noexcept
{
    // Four lanes a filter: the high-pass of both channels, then the low-pass of both a
    // sample behind it, fed the high-pass's output of the sample before. Each lane does the
    // one-channel filter's sums in their order, so the output is the same to the bit; a
    // sample costs half the two-lane form's operations. With more than one filter, each
    // takes its steps in turn: its values are what it works out alone, and the filters'
    // chains, each waiting on its last step, overlap.
    WideLanes lanes[Filters];
    // The buffers first, apart from the coefficients: set beside them, GCC's loop below
    // addressed the buffers with three more instructions a pass.
    for (int k = 0; k < Filters; ++k)
    {
        lanes[k].left = lefts[k];
        lanes[k].right = rights[k];
    }
    for (int k = 0; k < Filters; ++k)
    {
        const Section& h = filters[k]->highPass;
        const Section& l = filters[k]->lowPass;
        const auto& memory = filters[k]->memory;
        auto& f = lanes[k];
        f.w = { _mm256_setr_pd (h.m11, h.m11, l.m11, l.m11), _mm256_setr_pd (h.m12, h.m12, l.m12, l.m12),
                _mm256_setr_pd (h.n1, h.n1, l.n1, l.n1), _mm256_setr_pd (h.m21, h.m21, l.m21, l.m21),
                _mm256_setr_pd (h.m22, h.m22, l.m22, l.m22), _mm256_setr_pd (h.n2, h.n2, l.n2, l.n2),
                _mm256_setr_pd (h.c1, h.c1, l.c1, l.c1), _mm256_setr_pd (h.c2, h.c2, l.c2, l.c2),
                _mm256_setr_pd (h.d, h.d, l.d, l.d) };
        f.s1 = _mm256_setr_pd (memory[0].first, memory[2].first, memory[1].first, memory[3].first);
        f.s2 = _mm256_setr_pd (memory[0].second, memory[2].second, memory[1].second, memory[3].second);
    }
    // The first step has no low-pass sample yet, the last no high-pass one: those lanes'
    // integrators stay as they were.
    for (auto& f : lanes)
    {
        const __m256d in = stepInput (f.left, f.right, 0, _mm256_setzero_pd());
        f.out = sumOfThree (f.w.c1, f.s1, f.w.c2, f.s2, f.w.d, in);
        const __m256d next1 = sumOfThree (f.w.m11, f.s1, f.w.m12, f.s2, f.w.n1, in);
        f.s2 = _mm256_blend_pd (sumOfThree (f.w.m21, f.s1, f.w.m22, f.s2, f.w.n2, in), f.s2, 0xc);
        f.s1 = _mm256_blend_pd (next1, f.s1, 0xc);
    }
    int i = 1;
    // Four samples a pass: their inputs are widened together and the four outputs the
    // pass completes (each a sample behind) are narrowed and stored together. The steps
    // are the single steps' own, in their order.
    for (; i + 4 <= count; i += 4)
    {
        for (auto& f : lanes)
        {
            const __m128 l4 = _mm_loadu_ps (f.left + i), r4 = _mm_loadu_ps (f.right + i);
            const __m256d x01 = _mm256_cvtps_pd (_mm_unpacklo_ps (l4, r4)); // both channels at i, then i + 1
            const __m256d x23 = _mm256_cvtps_pd (_mm_unpackhi_ps (l4, r4));
            __m256d outs[4];
            outs[0] = wideStep (f.w, f.s1, f.s2, _mm256_insertf128_pd (x01, _mm256_castpd256_pd128 (f.out), 1));
            outs[1] = wideStep (f.w, f.s1, f.s2, _mm256_permute2f128_pd (x01, outs[0], 0x21));
            outs[2] = wideStep (f.w, f.s1, f.s2, _mm256_insertf128_pd (x23, _mm256_castpd256_pd128 (outs[1]), 1));
            outs[3] = wideStep (f.w, f.s1, f.s2, _mm256_permute2f128_pd (x23, outs[2], 0x21));
            f.out = outs[3];
            writeHighLanes4 (f.left, f.right, i - 1, outs);
        }
    }
    for (; i < count; ++i)
        for (auto& f : lanes)
        {
            const __m256d in = stepInput (f.left, f.right, i, f.out);
            f.out = sumOfThree (f.w.c1, f.s1, f.w.c2, f.s2, f.w.d, in);
            const __m256d next1 = sumOfThree (f.w.m11, f.s1, f.w.m12, f.s2, f.w.n1, in);
            f.s2 = sumOfThree (f.w.m21, f.s1, f.w.m22, f.s2, f.w.n2, in);
            f.s1 = next1;
            writeHighLanes (f.left, f.right, i - 1, f.out);
        }
    for (int k = 0; k < Filters; ++k)
    {
        auto& f = lanes[k];
        const __m256d in = _mm256_insertf128_pd (_mm256_setzero_pd(), _mm256_castpd256_pd128 (f.out), 1);
        f.out = sumOfThree (f.w.c1, f.s1, f.w.c2, f.s2, f.w.d, in);
        const __m256d next1 = sumOfThree (f.w.m11, f.s1, f.w.m12, f.s2, f.w.n1, in);
        f.s2 = _mm256_blend_pd (sumOfThree (f.w.m21, f.s1, f.w.m22, f.s2, f.w.n2, in), f.s2, 0x3);
        f.s1 = _mm256_blend_pd (next1, f.s1, 0x3);
        writeHighLanes (f.left, f.right, count - 1, f.out);

        // Memory that stayed finite (the usual case) goes back as it lies in the lanes: the
        // channels' high-pass and low-pass pairs, interleaved as the memory keeps them.
        const __m256d sums = _mm256_add_pd (f.s1, f.s2);
        if (_mm256_movemask_pd (_mm256_cmp_pd (_mm256_sub_pd (sums, sums), _mm256_setzero_pd(), _CMP_EQ_OQ)) == 0xf)
        {
            static_assert (sizeof (Integrators) == 2 * sizeof (double));
            auto* kept = reinterpret_cast<double*> (filters[k]->memory.data());
            _mm256_storeu_pd (kept, _mm256_unpacklo_pd (f.s1, f.s2));     // left high-pass, left low-pass
            _mm256_storeu_pd (kept + 4, _mm256_unpackhi_pd (f.s1, f.s2)); // right high-pass, right low-pass
            continue;
        }
        double store[2][4];
        _mm256_storeu_pd (store[0], f.s1);
        _mm256_storeu_pd (store[1], f.s2);
        filters[k]->keepLanes (store);
    }
}

__attribute__ ((target ("avx"))) void DoubleFilter::filterStereoWide (float* left, float* right, int count) noexcept
{
    DoubleFilter* const filters[1] = { this };
    float* const lefts[1] = { left };
    float* const rights[1] = { right };
    filterStereoWideLanes (filters, lefts, rights, count);
}

__attribute__ ((target ("avx"))) void DoubleFilter::filterStereoWidePair (DoubleFilter& first, DoubleFilter& second, float* firstLeft,
                                                                          float* firstRight, float* secondLeft, float* secondRight,
                                                                          int count) noexcept
{
    DoubleFilter* const filters[2] = { &first, &second };
    float* const lefts[2] = { firstLeft, secondLeft };
    float* const rights[2] = { firstRight, secondRight };
    filterStereoWideLanes (filters, lefts, rights, count);
}
#endif
