// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "dsp/BiquadFilter.h"

/** The tone control: a per-sample buffer of count values, 0.5 neutral. */
struct DoubleFilterParameters
{
    const float* control = nullptr;
};

/** A voice's tone control: one value moves a high-pass and a low-pass in series.

    Low values close the low-pass, high values raise the high-pass; at 0.5 both sit at
    the ends of the band and the signal passes almost unchanged. */
class DoubleFilter : public MultiChannelProcessBlock<DoubleFilterParameters>
{
public:
    DoubleFilter();

    void prepare (int numChannels, double newSampleRate) override;
    void reset() override;

    /** In place; a missing control buffer leaves the block unchanged. */
    void process (float* samples, int count, int channel, const DoubleFilterParameters* parameters) override;

    /** Channels 0 and 1 at once, as process() on each: the same output at less cost. */
    void processStereo (float* left, float* right, int count, const DoubleFilterParameters* parameters);

    /** Note units to Hz in place, clamped into [20 Hz, sampleRate / 2.1]. */
    void noteToCutoffHz (float* buffer, int count) const noexcept;

    const BiquadFilter& getHighPass() const noexcept { return highPass; }
    const BiquadFilter& getLowPass() const noexcept { return lowPass; }

private:
    /** The two filters' settings for a block whose control starts at control. */
    void settingsFor (float control, BiquadFilterParameters& high, BiquadFilterParameters& low) noexcept;

    float lastControl = 0.0f;
    float lastCutoffs[2] {}; // high-pass, low-pass, for lastControl
    bool cutoffsKnown = false;
    BiquadFilter highPass { BiquadCoefficients::highPass };
    BiquadFilter lowPass { BiquadCoefficients::lowPass };
};
