#include "dsp/Gain.h"

#include <cmath>

namespace
{
// ln(10) / 20: turns decibels into the exponent of e.
constexpr double dbToNaturalExponent = 0.11512925464970002;
} // namespace

Gain::Gain()
    : factors (new float[maxBlockSize]())
{
}

void Gain::process (float* samples, int count, const GainParameters* parameters)
{
    if (count <= 0)
        return;

    const auto& gain = parameters->gainDb;

    if (! gain.useBuffer)
    {
        const auto factor = (float) std::exp ((double) gain.value * dbToNaturalExponent);

        for (int i = 0; i < count; ++i)
            samples[i] *= factor;

        return;
    }

    auto* f = factors.get();

    for (int i = 0; i < count; ++i)
        f[i] = std::exp (gain.buffer[i] * (float) dbToNaturalExponent);

    for (int i = 0; i < count; ++i)
        samples[i] *= f[i];
}
