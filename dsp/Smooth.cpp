// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/Smooth.h"

#include "core/kernel/Precondition.h"
#include "core/math/MathHelpers.h"

namespace DorvikDSP
{
Smooth::Smooth() = default;

void Smooth::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
    state.resize ((size_t) numChannels, 0.0f);
}

void Smooth::reset()
{
    std::fill (state.begin(), state.end(), 0.0f);
}

void Smooth::process (float* samples, int count, int channel, const SmoothParameters* parameters)
{
    DK_ASSERT (channel >= 0 && channel < (int) state.size() && count <= maxBlockSize);
    if (count <= 0 || channel < 0 || channel >= (int) state.size())
        return;

    const auto& time = parameters->time;
    const float* timeBuffer = time.useBuffer ? time.buffer : nullptr;

    if (time.blockValue() == 0.0f && time.isConstantOver (count))
        return;

    // The coefficient of each sample is computed where it is used: the smoother sits
    // in every LFO of every voice, and block buffers for its coefficients were most of
    // its size. The arithmetic is that of the block form: 1000 / (ms * rate) with
    // times held at 0.01 ms or more, then held within -1..1.
    const auto rate = (float) sampleRate;
    const auto coefficientOf = [rate] (float ms) noexcept {
        const auto a = DorvikDSP::msToStep (ms, rate);
        return a < -1.0f ? -1.0f : (a > 1.0f ? 1.0f : a);
    };

    float y = state[(size_t) channel];

    if (timeBuffer == nullptr)
    {
        const auto a = coefficientOf (time.value);
        const auto b = 1.0f - a;
        for (int i = 0; i < count; ++i)
        {
            y = a * samples[i] + b * y;
            samples[i] = y;
        }
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            const auto a = coefficientOf (timeBuffer[i]);
            y = a * samples[i] + (1.0f - a) * y;
            samples[i] = y;
        }
    }

    state[(size_t) channel] = y;
}

} // namespace DorvikDSP
