// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/Oscillator.h"

#include "core/math/MathHelpers.h"
#include "dsp/BandLimitedTables.h"

#include <cmath>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#define DK_COSINE_FOUR_AT_ONCE 1
#else
#define DK_COSINE_FOUR_AT_ONCE 0
#endif

namespace
{
#if DK_COSINE_FOUR_AT_ONCE
/** The cosine of four floats under 120 in size, four at a time, in the very steps of the
    C library's single-precision cosine (the same constants, the same fused sums), so each
    value has std::cos's bits (compared for every float under 120 in size). The library
    takes those steps on a processor with FMA and AVX2 only; elsewhere the cosine is
    std::cos's. A cosine a sample was an LFO's largest cost. */
__attribute__ ((target ("avx2,fma"))) __m128 cosineOfFour (__m128 x) noexcept
{
    const __m256d c0 = _mm256_set1_pd (1.0), c1 = _mm256_set1_pd (-0x1.ffffffd0c621cp-2), c2 = _mm256_set1_pd (0x1.55553e1068f19p-5),
                  c3 = _mm256_set1_pd (-0x1.6c087e89a359dp-10), c4 = _mm256_set1_pd (0x1.99343027bf8c3p-16);
    const __m256d s1 = _mm256_set1_pd (-0x1.555545995a603p-3), s2 = _mm256_set1_pd (0x1.1107605230bc4p-7),
                  s3 = _mm256_set1_pd (-0x1.994eb3774cf24p-13);
    const __m256d wide = _mm256_cvtps_pd (x);

    // The quarter turn n nearest x, from x times 2^24 * 2 / pi, and what is left over.
    const __m128i scaled = _mm256_cvttpd_epi32 (_mm256_mul_pd (wide, _mm256_set1_pd (0x1.45f306dc9c883p+23)));
    const __m128i n = _mm_srai_epi32 (_mm_add_epi32 (scaled, _mm_set1_epi32 (0x800000)), 24);
    const __m256d r = _mm256_fnmadd_pd (_mm256_cvtepi32_pd (n), _mm256_set1_pd (0x1.921fb54442d18p+0), wide);

    const __m256d r2 = _mm256_mul_pd (r, r), r4 = _mm256_mul_pd (r2, r2), r3 = _mm256_mul_pd (r2, r);
    const __m256d cosine = _mm256_fmadd_pd (_mm256_mul_pd (r2, r4), _mm256_fmadd_pd (r2, c4, c3),
                                            _mm256_fmadd_pd (r4, c2, _mm256_fmadd_pd (r2, c1, c0)));
    const __m256d sine = _mm256_fmadd_pd (_mm256_mul_pd (r2, r3), _mm256_fmadd_pd (r2, s3, s2), _mm256_fmadd_pd (r3, s1, r));

    // An odd n takes the sine; n = 1 and 2 (modulo 4) turn the sign, as the tables do.
    const __m256i odd = _mm256_slli_epi64 (_mm256_cvtepi32_epi64 (n), 63);
    const __m256i turned = _mm256_slli_epi64 (_mm256_cvtepi32_epi64 (_mm_add_epi32 (n, _mm_set1_epi32 (1))), 62);
    const __m256d sign = _mm256_castsi256_pd (_mm256_and_si256 (turned, _mm256_set1_epi64x ((long long) 0x8000000000000000ull)));
    const __m128 value = _mm256_cvtpd_ps (_mm256_xor_pd (_mm256_blendv_pd (cosine, sine, _mm256_castsi256_pd (odd)), sign));

    // Below 2^-12 the library answers 1 outright.
    const __m128 tiny = _mm_cmplt_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), x), _mm_set1_ps (0x1p-12f));
    return _mm_blendv_ps (value, _mm_set1_ps (1.0f), tiny);
}

__attribute__ ((target ("avx2,fma"))) void cosineOfTurnsFour (float* p, int count, float offset) noexcept
{
    // The offset and the wrap (x - trunc (x), as vectorFrac takes it) go in the same pass.
    const bool offsetOn = offset > 0.0f;
    const auto turnsAt = [offset, offsetOn] (float phase) {
        if (! offsetOn)
            return phase;
        const float moved = phase + offset;
        return moved - std::trunc (moved);
    };
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        __m128 turns = _mm_loadu_ps (p + i);
        if (offsetOn)
        {
            turns = _mm_add_ps (turns, _mm_set1_ps (offset));
            turns = _mm_sub_ps (turns, _mm_round_ps (turns, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
        }
        const __m128 x = _mm_mul_ps (turns, _mm_set1_ps (6.2831855f));
        // A phase far out of its cycle (or not a number) takes the library's own road.
        if (_mm_movemask_ps (_mm_cmplt_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), x), _mm_set1_ps (120.0f))) != 0xf)
        {
            for (int k = i; k < i + 4; ++k)
                p[k] = std::cos (turnsAt (p[k]) * 6.2831855f);
            continue;
        }
        _mm_storeu_ps (p + i, cosineOfFour (x));
    }
    for (; i < count; ++i)
        p[i] = std::cos (turnsAt (p[i]) * 6.2831855f);
}

const bool cosineFourAtOnce = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}();
#endif

} // namespace

namespace DorvikDSP
{

Oscillator::Oscillator()
    : phaseOffsets (7, 0.0f)
{
}

void Oscillator::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
    phasor.prepare (numChannels, newSampleRate);
    noiseSource.prepare (numChannels, newSampleRate);
}

void Oscillator::reset()
{
    phasor.reset();
    noiseSource.reset();
}

void Oscillator::setBandLimited (bool on)
{
    if (on)
        BandLimitedTables::get();
    bandLimited = on;
}

bool Oscillator::processBandLimited (float* p, int count, const OscillatorParameters& parameters)
{
    if (shape != triangle && shape != risingSaw && shape != square && shape != fallingRamp)
        return false;

    const auto& tables = BandLimitedTables::get();
    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    for (int i = 0; i < count; ++i)
    {
        const auto f = (double) parameters.frequency.sampleValue (i) / rate;
        const auto phase = p[i];
        switch (shape)
        {
            case triangle:
                p[i] = tables.read (BandLimitedTables::triangleWave, phase, f);
                break;
            case risingSaw:
                p[i] = tables.read (BandLimitedTables::sawWave, phase, f);
                break;
            case fallingRamp:
                p[i] = -tables.read (BandLimitedTables::sawWave, phase, f);
                break;
            default:
                // The difference of two half-cycle-apart saws, turned round so that it has the
                // plain square's polarity: -1 in the first half of the cycle, +1 in the second.
                p[i] = tables.read (BandLimitedTables::sawWave, phase, f)
                       - tables.read (BandLimitedTables::sawWave, phase + 0.5f, f);
                break;
        }
    }
    return true;
}

void Oscillator::process (float* samples, int count, int channel, const OscillatorParameters* parameters)
{
    if (count <= 0)
        return;

    const auto len = (VectorLength) count;
    auto* p = samples;

    if (! parameters->externalPhase)
    {
        PhasorParameters own;
        own.frequency = parameters->frequency;
        own.shape = parameters->timeShape.useBuffer ? parameters->timeShape.buffer : nullptr;
        own.perChannelOffsets = parameters->perChannelOffsets;
        own.perChannelOffsetCount = parameters->perChannelOffsetCount;
        phasor.process (p, count, channel, &own);
    }

    const auto x = shape >= 0 && shape < (int) phaseOffsets.size() ? phaseOffsets[(size_t) shape] : 0.0f;

#if DK_COSINE_FOUR_AT_ONCE
    // The cosine has no band-limited form: its offset, wrap and shape go in one pass.
    if (shape == cosine && cosineFourAtOnce)
    {
        cosineOfTurnsFour (p, count, x);
        return;
    }
#endif

    if (x > 0.0f)
    {
        vectorAddConstantInPlace (x, p, len);
        vectorFrac (p, p, len);
    }

    if (bandLimited && processBandLimited (p, count, *parameters))
        return;

    switch (shape)
    {
        case cosine:
            vectorMultiplyConstant (p, 6.2831855f, p, len);
            vectorCos (p, p, len);
            break;

        case sine:
            vectorMultiplyConstant (p, 6.2831855f, p, len);
            vectorSin (p, p, len);
            break;

        case triangle:
        {
            // 1 - 4 min (p, 1 - p)
            for (VectorLength i = 0; i < len; ++i)
            {
                const auto t = 1.0f - p[i];
                const auto m = t < p[i] ? t : p[i];
                p[i] = 1.0f - 4.0f * m;
            }
            break;
        }

        case risingSaw:
            vectorMultiplyConstant (p, 2.0f, p, len);
            vectorAddConstantInPlace (-1.0f, p, len);
            break;

        case square:
            signAroundLevel (p, 0.5f, 1.0f, p, len);
            break;

        case noise:
            noiseSource.generate (p, count);
            break;

        case fallingRamp:
            vectorMultiplyConstant (p, -2.0f, p, len);
            vectorAddConstantInPlace (1.0f, p, len);
            break;

        default:
            break;
    }
}

} // namespace DorvikDSP
