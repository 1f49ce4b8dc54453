// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/Oscillator.h"

#include "core/math/MathHelpers.h"
#include "dsp/BandLimitedTables.h"

namespace DorvikDSP
{

Oscillator::Oscillator()
    : phaseOffsets (7, 0.0f)
{
}

void Oscillator::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
    phasor.prepare (numChannels, newSampleRate);
    noiseSource.prepare (numChannels, newSampleRate);
}

void Oscillator::reset()
{
    phasor.reset();
    noiseSource.reset();
}

void Oscillator::setBandLimited (bool on)
{
    if (on)
        BandLimitedTables::get();
    bandLimited = on;
}

bool Oscillator::processBandLimited (float* p, int count, const OscillatorParameters& parameters)
{
    if (shape != triangle && shape != risingSaw && shape != square && shape != fallingRamp)
        return false;

    const auto& tables = BandLimitedTables::get();
    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    for (int i = 0; i < count; ++i)
    {
        const auto f = (double) parameters.frequency.sampleValue (i) / rate;
        const auto phase = p[i];
        switch (shape)
        {
            case triangle:
                p[i] = tables.read (BandLimitedTables::triangleWave, phase, f);
                break;
            case risingSaw:
                p[i] = tables.read (BandLimitedTables::sawWave, phase, f);
                break;
            case fallingRamp:
                p[i] = -tables.read (BandLimitedTables::sawWave, phase, f);
                break;
            default:
                // The difference of two half-cycle-apart saws, turned round so that it has the
                // plain square's polarity: -1 in the first half of the cycle, +1 in the second.
                p[i] = tables.read (BandLimitedTables::sawWave, phase, f)
                       - tables.read (BandLimitedTables::sawWave, phase + 0.5f, f);
                break;
        }
    }
    return true;
}

void Oscillator::process (float* samples, int count, int channel, const OscillatorParameters* parameters)
{
    if (count <= 0)
        return;

    const auto len = (VectorLength) count;
    auto* p = samples;

    if (! parameters->externalPhase)
    {
        PhasorParameters own;
        own.frequency = parameters->frequency;
        own.shape = parameters->timeShape.useBuffer ? parameters->timeShape.buffer : nullptr;
        own.perChannelOffsets = parameters->perChannelOffsets;
        own.perChannelOffsetCount = parameters->perChannelOffsetCount;
        phasor.process (p, count, channel, &own);
    }

    const auto x = shape >= 0 && shape < (int) phaseOffsets.size() ? phaseOffsets[(size_t) shape] : 0.0f;

    if (x > 0.0f)
    {
        vectorAddConstantInPlace (x, p, len);
        vectorFrac (p, p, len);
    }

    if (bandLimited && processBandLimited (p, count, *parameters))
        return;

    switch (shape)
    {
        case cosine:
            vectorMultiplyConstant (p, 6.2831855f, p, len);
            vectorCos (p, p, len);
            break;

        case sine:
            vectorMultiplyConstant (p, 6.2831855f, p, len);
            vectorSin (p, p, len);
            break;

        case triangle:
        {
            // 1 - 4 min (p, 1 - p)
            for (VectorLength i = 0; i < len; ++i)
            {
                const auto t = 1.0f - p[i];
                const auto m = t < p[i] ? t : p[i];
                p[i] = 1.0f - 4.0f * m;
            }
            break;
        }

        case risingSaw:
            vectorMultiplyConstant (p, 2.0f, p, len);
            vectorAddConstantInPlace (-1.0f, p, len);
            break;

        case square:
            signAroundLevel (p, 0.5f, 1.0f, p, len);
            break;

        case noise:
            noiseSource.generate (p, count);
            break;

        case fallingRamp:
            vectorMultiplyConstant (p, -2.0f, p, len);
            vectorAddConstantInPlace (1.0f, p, len);
            break;

        default:
            break;
    }
}

} // namespace DorvikDSP
