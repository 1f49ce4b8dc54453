// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/DryWet.h"

#include "core/math/MathHelpers.h"

#include <algorithm>
#include <cmath>

namespace DorvikDSP
{

DryWet::DryWet()
{
    std::fill (exponentBuffer.data(), exponentBuffer.data() + exponentBuffer.capacity, 1.5f);
}

void DryWet::setBlockCapacity (int samples)
{
    for (auto* buffer : { &mixBuffer, &dryGainBuffer, &wetGainBuffer, &exponentBuffer })
        buffer->setCapacity (samples);
    std::fill (exponentBuffer.data(), exponentBuffer.data() + exponentBuffer.capacity, 1.5f);
}

void DryWet::computeGains (const ParameterValue& mixPercent, int count)
{
    count = std::min (count, (int) mixBuffer.capacity);
    if (count <= 0)
        return;

    using namespace DorvikDSP;
    auto* dryGain = dryGainBuffer.data();
    auto* wetGain = wetGainBuffer.data();

    const auto len = (VectorLength) count;
    auto* m = mixBuffer.data();

    for (int i = 0; i < count; ++i)
        m[i] = std::clamp (mixPercent.sampleValue (i) * 0.01f, 0.0f, 1.0f);

    if (! doubledCrossfade)
    {
        for (int i = 0; i < count; ++i)
        {
            wetGain[i] = m[i];
            dryGain[i] = 1.0f - m[i];
        }
        return;
    }

    for (int i = 0; i < count; ++i)
    {
        wetGain[i] = std::clamp (m[i] * 2.0f, 0.0f, 1.0f);
        dryGain[i] = std::clamp (2.0f - 2.0f * m[i], 0.0f, 1.0f);
    }

    if (powerCurve)
    {
        const auto* e = exponentBuffer.data();

        vectorPow (wetGain, e, wetGain, len);
        vectorPow (dryGain, e, dryGain, len);
    }
}

void DryWet::mix (const float* dry, const float* wet, float* out, int count, const ParameterValue& mixPercent)
{
    if (count <= 0)
        return;
    const auto capacity = (int) mixBuffer.capacity;
    if (count > capacity && mixPercent.useBuffer)
    {
        for (int done = 0; done < count; done += capacity)
        {
            ParameterValue piece;
            piece.setBuffer (mixPercent.buffer + done);
            mix (dry + done, wet + done, out + done, std::min (capacity, count - done), piece);
        }
        return;
    }

    if (mixPercent.isConstantOver (count))
    {
        // A settled mix (the usual case): two gains for the block, the same numbers the
        // per-sample road computes, and kept until the mix moves.
        const float value = mixPercent.sampleValue (0);
        if (! settledKnown || value != settledMix || doubledCrossfade != settledDoubled || powerCurve != settledPower)
        {
            ParameterValue one;
            one.setConstant (value);
            computeGains (one, 1);
            settledMix = value;
            settledDryGain = dryGainBuffer.data()[0];
            settledWetGain = wetGainBuffer.data()[0];
            settledDoubled = doubledCrossfade;
            settledPower = powerCurve;
            settledKnown = true;
        }
        const float dryGain = settledDryGain, wetGain = settledWetGain;
        for (int i = 0; i < count; ++i)
            out[i] = dry[i] * dryGain + wet[i] * wetGain;
        return;
    }

    computeGains (mixPercent, count);

    const auto* dryGain = dryGainBuffer.data();
    const auto* wetGain = wetGainBuffer.data();

    // One element-wise pass, so out may be dry or wet.
    for (int i = 0; i < count; ++i)
        out[i] = dry[i] * dryGain[i] + wet[i] * wetGain[i];
}

} // namespace DorvikDSP
