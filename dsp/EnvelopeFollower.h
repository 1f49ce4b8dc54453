// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "dsp/Gain.h"

#include <memory>
#include <vector>

/** Attack and release times in ms, the output amount, and the input gain. */
struct EnvelopeFollowerParameters
{
    ParameterValue attackMs;
    ParameterValue releaseMs;
    ParameterValue amount;
    GainParameters inputGain;
};

/** Turns the level of a signal into a control signal with attack and release times.

    The envelope runs in the square-root domain of the block's peak and is squared on
    output. One straight slope per block moves it towards the block's level, reaching
    it in the attack (or release) time and never overshooting. */
class EnvelopeFollower : public MultiChannelProcessBlock<EnvelopeFollowerParameters>
{
public:
    EnvelopeFollower();

    void prepare (int numChannels, double newSampleRate) override;

    /** Sizes the scratch for blocks of at most samples; not on the audio thread. A longer
        block follows in pieces of that length (a slope each). */
    void setBlockCapacity (int samples);
    void reset() override;

    /** Replaces the block by the envelope control signal of the channel. */
    void process (float* samples, int count, int channel, const EnvelopeFollowerParameters* parameters) override;

    /** The current envelope of a channel (square-root domain). */
    float getEnvelope (int channel) const noexcept;

private:
    float stepForTime (float ms) const noexcept;

    std::vector<float> envelopes;
    BlockBuffer scratch;
    Gain inputGain;
    float minimumLevel = 0.0f;
    float maximumLevel = 1.0f;
};
