#include "dsp/RandomOscillator.h"

#include "core/math/Vector.h"

namespace DorvikDSP
{

RandomOscillator::RandomOscillator()
    : noiseBuffer (new float[maxBlockSize]())
{
}

void RandomOscillator::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
    noise.prepare (numChannels, newSampleRate);
    sampleAndHold.prepare (numChannels, newSampleRate);
}

void RandomOscillator::reset()
{
    noise.reset();
    sampleAndHold.reset();
}

void RandomOscillator::process (float* samples, int count, int channel, const RandomOscillatorParameters*)
{
    if (count <= 0)
        return;

    const auto len = (VectorLength) count;
    auto* n = noiseBuffer.get();
    noise.generate (n, count);

    // Shifted so the detector's rising crossing of 0.5 falls where the phase wraps.
    vectorAddConstantInPlace (0.49999f, samples, len);
    vectorFrac (samples, samples, len);
    sampleAndHold.process (n, samples, samples, channel, count);
}

} // namespace DorvikDSP
