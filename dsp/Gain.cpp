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
        // A settled gain: one exponential for the block, computed as the per-sample road does.
        vectorMultiplyConstant (gain.buffer, (float) dbToNaturalExponent, f, 1);
        vectorExp (f, f, 1);
        if (f[0] != 1.0f) // 0 dB, the usual volume, leaves the block as it is
            vectorMultiplyConstant (samples, f[0], samples, len);
        return;
    }
    vectorMultiplyConstant (gain.buffer, (float) dbToNaturalExponent, f, len);
    vectorExp (f, f, len);
    vectorMultiply (samples, f, samples, len);
}
