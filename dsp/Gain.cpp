// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/Gain.h"

#include "core/math/Vector.h"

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

    using namespace DorvikDSP;
    const auto len = (VectorLength) count;
    const auto& gain = parameters->gainDb;

    if (! gain.useBuffer)
    {
        const auto factor = (float) std::exp ((double) gain.value * dbToNaturalExponent);
        if (factor != 1.0f)
            vectorMultiplyConstant (samples, factor, samples, len);
        return;
    }

    auto* f = factors.get();
    if (gain.isConstantOver (count))
    {
        const float factor = settledFactor (gain.buffer[0]);
        if (factor != 1.0f) // 0 dB, the usual volume, leaves the block as it is
            vectorMultiplyConstant (samples, factor, samples, len);
        return;
    }
    vectorMultiplyConstant (gain.buffer, (float) dbToNaturalExponent, f, len);
    vectorExp (f, f, len);
    vectorMultiply (samples, f, samples, len);
}

float Gain::settledFactor (float db) noexcept
{
    // One exponential for the block, computed as the per-sample road does.
    using namespace DorvikDSP;
    float f = db;
    vectorMultiplyConstant (&f, (float) dbToNaturalExponent, &f, 1);
    vectorExp (&f, &f, 1);
    return f;
}
