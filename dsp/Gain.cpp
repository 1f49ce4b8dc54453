// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/Gain.h"

#include "core/math/Vector.h"
#include "core/math/WideVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// ln(10) / 20: turns decibels into the exponent of e.
constexpr double dbToNaturalExponent = 0.11512925464970002;

/** The factor of each sample of a block of decibels, the per-sample road every gain takes. */
void factorsFor (const float* decibels, float* factors, DorvikDSP::VectorLength len)
{
    DorvikDSP::vectorMultiplyConstant (decibels, (float) dbToNaturalExponent, factors, len);
    DorvikDSP::vectorExp (factors, factors, len);
}
} // namespace

Gain::Gain() : heldFactor (settledFactor (0.0f)) {}

void Gain::setBlockCapacity (int samples)
{
    work().setCapacity (samples);
}

void Gain::process (float* samples, int count, const GainParameters* parameters)
{
    if (count <= 0)
        return;
    // A buffered gain that holds one value over the block, the usual case, is taken here
    // as the full road below takes it; the rest is out of line, off the code lines every
    // block runs.
    const auto& gain = parameters->gainDb;
    if (DK_USUAL (gain.useBuffer && count <= (int) work().capacity && gain.isConstantOver (count)))
    {
        const float factor = heldSettledFactor (gain.buffer[0]);
        if (factor != 1.0f) // 0 dB, the usual volume, leaves the block as it is
            DorvikDSP::vectorMultiplyConstant (samples, factor, samples, (DorvikDSP::VectorLength) count);
        return;
    }
    processUnsettled (samples, count, parameters);
}

void Gain::processUnsettled (float* samples, int count, const GainParameters* parameters)
{
    const auto capacity = (int) work().capacity;
    if (count > capacity && parameters->gainDb.useBuffer)
    {
        for (int done = 0; done < count; done += capacity)
        {
            GainParameters piece;
            piece.gainDb.setBuffer (parameters->gainDb.buffer + done);
            process (samples + done, std::min (capacity, count - done), &piece);
        }
        return;
    }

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

    // A buffer that holds one value over the block was taken by process().
    auto* f = work().data();
    factorsFor (gain.buffer, f, len);
    vectorMultiply (samples, f, samples, len);
}

void Gain::processStereo (float* left, float* right, int count, const GainParameters* parameters)
{
    if (const float* f = stereoFactors (count, parameters))
    {
        DorvikDSP::wide::multiplyPair (left, right, f, count);
        return;
    }
    // One factor for the block (or pieces): nothing worth sharing.
    process (left, count, parameters);
    process (right, count, parameters);
}

const float* Gain::stereoFactors (int count, const GainParameters* parameters)
{
    const auto& gain = parameters->gainDb;
    const auto capacity = (int) work().capacity;
    if (count <= 0 || ! gain.useBuffer || count > capacity || gain.isConstantOver (count))
        return nullptr;

    // An exponential a sample is most of the unit's cost, and both channels need the same.
    using namespace DorvikDSP;
    const auto len = (VectorLength) count;
    const auto bytes = sizeof (float) * (size_t) count;
    if (auto* shared = sharedFactors; shared != nullptr && count <= (int) shared->factors.capacity)
    {
        // The same bits in give the same factors out: compared by bits, a NaN included.
        if (shared->count != count || std::memcmp (gain.buffer, shared->decibels.data(), bytes) != 0)
        {
            std::memcpy (shared->decibels.data(), gain.buffer, bytes);
            factorsFor (gain.buffer, shared->factors.data(), len);
            shared->count = count;
        }
        return shared->factors.data();
    }
    factorsFor (gain.buffer, work().data(), len);
    return work().data();
}

float Gain::settledFactor (float db) noexcept
{
    // One exponential for the block, computed as the per-sample road does.
    float f = 0.0f;
    factorsFor (&db, &f, 1);
    return f;
}
