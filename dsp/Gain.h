// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"

#include <memory>

/** The gain of a Gain unit, in decibels. */
struct GainParameters
{
    ParameterValue gainDb;
};

/** Applies a gain given in decibels, as one value for the block or per sample. */
class Gain : public MonoProcessBlock<GainParameters>
{
public:
    Gain();

    void reset() override {}

    /** Sizes the per-sample factors for blocks of at most samples (longer ones are worked
        through in pieces of that length); not on the audio thread. */
    void setBlockCapacity (int samples);

    /** Multiplies the block in place by 10^(dB / 20). */
    void process (float* samples, int count, const GainParameters* parameters) override;

    /** process() on two channels at the same gain: the factors are worked out once. */
    void processStereo (float* left, float* right, int count, const GainParameters* parameters);

    /** The factor process() applies for a buffer that holds db throughout the block. */
    static float settledFactor (float db) noexcept;

private:
    BlockBuffer factors;
};
