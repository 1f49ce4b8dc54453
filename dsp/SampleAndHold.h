#pragma once

#include "core/kernel/ProcessBlock.h"
#include "dsp/TriggerDetector.h"

#include <memory>
#include <vector>

/** Holds a value between rising crossings of a trigger signal: at each crossing the
    output takes the input captured at the previous crossing. */
class SampleAndHold : public ProcessBlock
{
public:
    SampleAndHold();

    /** Sizes the held values and crossing detectors for the channels (new ones 0). */
    void prepare (int numChannels, double newSampleRate) override;
    void reset() override;

    void process (const float* input, const float* trigger, float* output, int channel, int count);

    float getHeld (int channel) const noexcept;

private:
    std::vector<float> held;
    std::vector<float> pending;
    /** One per channel: the crossing at a block's first sample depends on the same
        channel's previous sample, not on whichever channel ran last. */
    std::vector<std::unique_ptr<TriggerDetector>> detectors;
};
