// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/RandomOscillator.h"

#include "core/math/Vector.h"

namespace DorvikDSP
{

RandomOscillator::RandomOscillator() = default;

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

    // Shifted so the detector's rising crossing of 0.5 falls where the phase wraps.
    vectorAddConstantInPlace (0.49999f, samples, len);
    vectorFrac (samples, samples, len);

    // Only the noise at the crossings is held: it is drawn there instead of into a block
    // buffer of its own, and the generator still moves on by the whole block.
    int drawn = 0;
    sampleAndHold.processWith (
        [this, &drawn] (int k) {
            noise.skip (k - drawn);
            drawn = k + 1;
            return noise.next();
        },
        samples, samples, channel, count);
    noise.skip (count - drawn);
}

} // namespace DorvikDSP
