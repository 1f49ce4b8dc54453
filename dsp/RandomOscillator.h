// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "dsp/Noise.h"
#include "dsp/SampleAndHold.h"

#include <memory>

namespace DorvikDSP
{

/** Nothing the random oscillator reads; kept for the protocol. */
struct RandomOscillatorParameters
{
};

/** A new random value each cycle of the incoming phase: the value captured at one
    wrap is output from the next wrap on. */
class RandomOscillator : public MultiChannelProcessBlock<RandomOscillatorParameters>
{
public:
    RandomOscillator();

    void prepare (int numChannels, double newSampleRate) override;
    void reset() override;

    /** The phase in the block becomes the held random value, in place. */
    void process (float* samples, int count, int channel, const RandomOscillatorParameters* parameters = nullptr) override;

private:
    Noise noise;
    SampleAndHold sampleAndHold;
};

} // namespace DorvikDSP
