// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "dsp/TriggerDetector.h"

#include <algorithm>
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

    /** process with the input given as inputAt (k), asked only at the crossings, in order. */
    template <typename InputAt>
    void processWith (InputAt&& inputAt, const float* trigger, float* output, int channel, int count)
    {
        if (count <= 0 || channel < 0 || channel >= (int) held.size())
            return;

        const auto c = (size_t) channel;
        int q = 0;

        // output may be the trigger itself: each crossing fills only the samples before it.
        detectors[c]->detect (trigger, count, [&] (uint64_t k64) {
            const auto k = (int) k64;
            std::fill (output + q, output + k, held[c]);
            held[c] = pending[c];
            pending[c] = inputAt (k);
            q = k;
        });

        std::fill (output + q, output + count, held[c]);
    }

    float getHeld (int channel) const noexcept;

private:
    std::vector<float> held;
    std::vector<float> pending;
    /** One per channel: the crossing at a block's first sample depends on the same
        channel's previous sample, not on whichever channel ran last. */
    std::vector<std::unique_ptr<TriggerDetector>> detectors;
};
