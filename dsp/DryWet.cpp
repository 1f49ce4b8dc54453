// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/DryWet.h"

#include "core/math/MathHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

void DryWet::mix (const float* dry, const float* wet, float* out, int count, const ParameterValue& mixPercent, bool dryIsFinite)
{
    if (count <= 0)
        return;
    // What most blocks skip (a block longer than the gain buffers, a moving mix, a mix
    // that moved since the last settled one) is done out of line: at short blocks the code
    // lines a block runs cost more than its instructions.
    if (DK_SELDOM (count > (int) mixBuffer.capacity && mixPercent.useBuffer))
    {
        mixInPieces (dry, wet, out, count, mixPercent, dryIsFinite);
        return;
    }
    if (! mixPercent.isConstantOver (count))
    {
        mixMoving (dry, wet, out, count, mixPercent);
        return;
    }

    // A settled mix (the usual case): two gains for the block, the same numbers the
    // per-sample road computes, and kept until the mix moves.
    const float value = mixPercent.sampleValue (0);
    if (DK_SELDOM (! settledKnown || value != settledMix || doubledCrossfade != settledDoubled || powerCurve != settledPower))
        settle (value);
    const float dryGain = settledDryGain, wetGain = settledWetGain;
    // All wet (as built, the default): a finite dry sample times +0 is a zero, which
    // leaves every sum as it was but a -0 one. The dry path's samples, long out of the
    // cache by the time the latency brings them round, are then not read at all.
    // (-0) + (+0) is +0: a -0 wet product still takes the dry sample's sign, so a block
    // that has one is mixed again in full.
    if (dryIsFinite && dryGain == 0.0f && ! std::signbit (dryGain) && out != dry && out != wet)
    {
        uint32_t negativeZero = 0;
        for (int i = 0; i < count; ++i)
        {
            const float w = wet[i] * wetGain;
            uint32_t bits;
            std::memcpy (&bits, &w, sizeof bits);
            negativeZero |= (uint32_t) (bits == 0x80000000u);
            out[i] = w;
        }
        if (DK_USUAL (negativeZero == 0))
            return;
    }
    for (int i = 0; i < count; ++i)
        out[i] = dry[i] * dryGain + wet[i] * wetGain;
}

void DryWet::mixInPieces (const float* dry, const float* wet, float* out, int count, const ParameterValue& mixPercent, bool dryIsFinite)
{
    const auto capacity = (int) mixBuffer.capacity;
    for (int done = 0; done < count; done += capacity)
    {
        ParameterValue piece;
        piece.setBuffer (mixPercent.buffer + done);
        mix (dry + done, wet + done, out + done, std::min (capacity, count - done), piece, dryIsFinite);
    }
}

void DryWet::settle (float value)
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

void DryWet::mixMoving (const float* dry, const float* wet, float* out, int count, const ParameterValue& mixPercent)
{
    computeGains (mixPercent, count);

    const auto* dryGain = dryGainBuffer.data();
    const auto* wetGain = wetGainBuffer.data();

    // One element-wise pass, so out may be dry or wet.
    for (int i = 0; i < count; ++i)
        out[i] = dry[i] * dryGain[i] + wet[i] * wetGain[i];
}

} // namespace DorvikDSP
