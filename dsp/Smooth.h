// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"

#include <vector>

namespace DorvikDSP
{
/** The smoothing time in milliseconds. */
struct SmoothParameters
{
    ParameterValue time;
};

/** One-pole smoother per channel; a time of 0 ms throughout a block passes it through. */
class Smooth : public MultiChannelProcessBlock<SmoothParameters>
{
public:
    Smooth();

    void prepare (int numChannels, double newSampleRate) override;
    void reset() override;

    /** Smooths samples in place. The time is read per sample from the record's buffer
        (or its constant when it has none). */
    void process (float* samples, int count, int channel, const SmoothParameters* parameters) override;

private:
    std::vector<float> state;
};
} // namespace DorvikDSP
