#include "dsp/Smooth.h"

#include "core/kernel/Precondition.h"
#include "core/math/MathHelpers.h"

namespace DorvikDSP
{
Smooth::Smooth()
{
    reallocateZeroed (coefficients, (size_t) maxBlockSize);
    reallocateZeroed (complements, (size_t) maxBlockSize);
    reallocateZeroed (times, (size_t) maxBlockSize);
}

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

    const auto len = (VectorLength) count;
    const float* timeBuffer = parameters->time.buffer;
    if (! parameters->time.useBuffer || timeBuffer == nullptr)
    {
        vectorSet (parameters->time.value, times.get(), len);
        timeBuffer = times.get();
    }

    if (timeBuffer[0] == 0.0f)
    {
        float lo = 0.0f, hi = 0.0f;
        vectorMinMax (timeBuffer, len, &lo, &hi);
        if (lo == hi)
            return;
    }

    float* a = coefficients.get();
    float* b = complements.get();
    msToStep (timeBuffer, a, count);
    clampToLevelInPlace (a, len, -1.0f, clampBelow);
    clampToLevelInPlace (a, len, 1.0f, clampAbove);
    for (VectorLength i = 0; i < len; ++i)
        b[i] = 1.0f - a[i];

    float y = state[(size_t) channel];
    for (VectorLength i = 0; i < len; ++i)
    {
        y = a[i] * samples[i] + b[i] * y;
        samples[i] = y;
    }
    state[(size_t) channel] = y;
}
} // namespace DorvikDSP
