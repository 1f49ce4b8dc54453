// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/Phasor.h"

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
    finishFrequencyBuffer (phase, count, channel, parameters.frequency.buffer);
    applyOffsetAndShape (phase, count, channel, parameters);
}
