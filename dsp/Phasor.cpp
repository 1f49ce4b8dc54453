// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/Phasor.h"

#include "core/kernel/WideLoops.h"

#include <cmath>
#if DK_AVX_AT_RUN_TIME
#include <immintrin.h>
#endif

void Phasor::process (float* phase, int count, int channel, const PhasorParameters* parameters)
{
    if (count <= 0 || ! isChannelReady (channel))
        return;
    DK_ASSERT (count <= blockCapacity);
    count = std::min (count, blockCapacity);

    const auto& f = parameters->frequency;

    if (! f.useBuffer)
        runConstant (phase, count, channel, sampleRate > 0.0 ? (float) (f.value / sampleRate) : 0.0f);
    else
        runFrequencyBuffer (phase, count, channel, f.buffer, parameters->trigger);

    applyOffsetAndShape (phase, count, channel, *parameters);
}

void Phasor::processPair (Phasor& first, Phasor& second, float* firstPhase, float* secondPhase, int count, int channel,
                          const PhasorParameters& firstParameters, const PhasorParameters& secondParameters)
{
    const auto runsRamp = [count, channel] (const Phasor& phasor, const PhasorParameters& p) {
        return count > 0 && count <= phasor.blockCapacity && phasor.isChannelReady (channel) && p.frequency.useBuffer && ! phasor.retrigger;
    };
    if (! runsRamp (first, firstParameters) || ! runsRamp (second, secondParameters))
    {
        first.process (firstPhase, count, channel, &firstParameters);
        second.process (secondPhase, count, channel, &secondParameters);
        return;
    }
    const float starts[2] = { first.memoryInSamples (channel), second.memoryInSamples (channel) };
    const float* const increments[2] = { firstParameters.frequency.buffer, secondParameters.frequency.buffer };
    float* const sums[2] = { first.phaseBuffer.get(), second.phaseBuffer.get() };
    IPPRampState::accumulatePair (starts, increments, sums, (DorvikDSP::VectorLength) count);
    first.finishFromRamp (firstPhase, count, channel, firstParameters);
    second.finishFromRamp (secondPhase, count, channel, secondParameters);
}

void Phasor::finishFromRamp (float* phase, int count, int channel, const PhasorParameters& parameters)
{
    if (finishFromRampWide (phase, count, channel, parameters))
        return;
    finishFrequencyBuffer (phase, count, channel, parameters.frequency.buffer);
    applyOffsetAndShape (phase, count, channel, parameters);
}

#if DK_AVX_AT_RUN_TIME
namespace
{
const bool processorRunsAvx = processorHasAvx();

/** x - trunc (x), eight at a time: rounding toward zero is the whole part vectorFrac takes,
    its sign kept (trunc (-0.5) is -0), and a float from 2^23 on, an infinity or a NaN is
    its own. */
__attribute__ ((target ("avx"), always_inline)) inline __m256 wrapEight (__m256 x)
{
    return _mm256_sub_ps (x, _mm256_round_ps (x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
}

/** The cycles the running sums reach (times perSample, plus the offset where there is
    one), wrapped: the scaling, the offset's add and vectorFrac's wrap, each sample through
    the same operations as in their passes. */
__attribute__ ((target ("avx"))) void scaleOffsetAndWrap (const float* sums, float* phase, int count, float perSample,
                                                          const float* offset) noexcept
{
    const __m256 scale = _mm256_set1_ps (perSample);
    int i = 0;
    if (offset != nullptr)
        for (; i + 8 <= count; i += 8)
            _mm256_storeu_ps (phase + i, wrapEight (_mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (sums + i), scale), _mm256_loadu_ps (offset + i))));
    else
        for (; i + 8 <= count; i += 8)
            _mm256_storeu_ps (phase + i, wrapEight (_mm256_mul_ps (_mm256_loadu_ps (sums + i), scale)));
    for (; i < count; ++i)
    {
        float x = sums[i] * perSample;
        if (offset != nullptr)
            x += offset[i];
        phase[i] = x - std::trunc (x);
    }
}

__attribute__ ((target ("avx"))) void wrapInPlace (float* phase, int count) noexcept
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps (phase + i, wrapEight (_mm256_loadu_ps (phase + i)));
    for (; i < count; ++i)
        phase[i] -= std::trunc (phase[i]);
}
} // namespace
#endif

bool Phasor::finishFromRampWide (float* phase, int count, int channel, const PhasorParameters& parameters)
{
#if DK_AVX_AT_RUN_TIME
    if (! processorRunsAvx || phaseOffset != 0.0f)
        return false;
    const float* channelOffset = parameters.perChannelOffsets != nullptr && channel < parameters.perChannelOffsetCount
                                     ? parameters.perChannelOffsets[channel]
                                     : nullptr;
    if (parameters.commonOffset != nullptr && channelOffset != nullptr)
        return false;

    // finishFrequencyBuffer's scaling and its phase kept for the next block, as it takes them.
    const float* hz = parameters.frequency.buffer;
    const auto rate = sampleRate;
    const float* sums = phaseBuffer.get();
    const auto a = hz[count - 1] + sums[count - 1];
    const auto b = rate > 0.0 ? (float) ((double) a / rate) : 0.0f;
    phases[(size_t) channel] = b - std::trunc (b);

    // Then applyOffsetAndShape's: the offset, the wrap before a shape, the shape and the
    // last wrap; without a shape the one wrap is the last.
    scaleOffsetAndWrap (sums, phase, count, rate > 0.0 ? (float) (1.0 / rate) : 0.0f,
                        parameters.commonOffset != nullptr ? parameters.commonOffset : channelOffset);
    if (parameters.shape != nullptr)
    {
        WaveshaperParameters w;
        w.amount.setBuffer (parameters.shape);
        shaper.process (phase, count, channel, &w);
        wrapInPlace (phase, count);
    }
    return true;
#else
    (void) phase;
    (void) count;
    (void) channel;
    (void) parameters;
    return false;
#endif
}
