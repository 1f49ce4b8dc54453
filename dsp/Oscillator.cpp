#include "dsp/Oscillator.h"

#include "dsp/MathHelpers.h"

namespace DorvikDSP
{

Oscillator::Oscillator()
    : phaseOffsets (7, 0.0f)
    , scratch (new float[maxBlockSize]())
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
            auto* t = scratch.get();
            // 1 - 4 min (p, 1 - p)
            for (VectorLength i = 0; i < len; ++i)
                t[i] = 1.0f - p[i];
            vectorMinEvery (p, t, p, len);
            for (VectorLength i = 0; i < len; ++i)
                p[i] = 1.0f - 4.0f * p[i];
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
