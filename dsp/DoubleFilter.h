// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"

#include <vector>

/** The tone control: a per-sample buffer of count values, 0.5 neutral. */
struct DoubleFilterParameters
{
    const float* control = nullptr;
};

/** A voice's tone control: one value moves a high-pass and a low-pass in series.

    Low values close the low-pass, high values raise the high-pass; at 0.5 both sit at
    the ends of the band and the signal passes almost unchanged.

    Each filter is the bilinear-transform second-order section of BiquadCoefficients
    (the same response, -3 dB of resonance), run as a trapezoidal state-variable filter:
    its memory is the charge of two integrators, which means the same signal under any
    cutoff. A sequencer or a host steps the control from block to block; a direct-form
    section handed its memory across such a step (a cutoff falling from near Nyquist to
    the bass) rings many times louder than the voice, where this form only settles. */
class DoubleFilter : public MultiChannelProcessBlock<DoubleFilterParameters>
{
public:
    DoubleFilter();

    void prepare (int numChannels, double newSampleRate) override;
    void reset() override;

    /** In place; a missing control buffer leaves the block unchanged. */
    void process (float* samples, int count, int channel, const DoubleFilterParameters* parameters) override;

    /** Channels 0 and 1 at once, as process() on each. */
    void processStereo (float* left, float* right, int count, const DoubleFilterParameters* parameters);

    /** Note units to Hz in place, clamped into [20 Hz, sampleRate / 2.1]. */
    void noteToCutoffHz (float* buffer, int count) const noexcept;

    /** The high-pass and low-pass cutoffs (Hz) of the last block's design. */
    float getHighPassCutoff() const noexcept { return lastCutoffs[0]; }
    float getLowPassCutoff() const noexcept { return lastCutoffs[1]; }

private:
    /** One section's design: damping k = 1 / Q and the integrators' gains. */
    struct Tuning
    {
        double k = 0.0, a1 = 1.0, a2 = 0.0, a3 = 0.0;
    };

    /** One section's memory: its two integrators. */
    struct Integrators
    {
        double band = 0.0, low = 0.0;
    };

    static Tuning tuningFor (float cutoffHz, float sampleRate) noexcept;

    /** Designs both sections from the control at a block's first sample (the resonance
        is constant, so one design serves the call), only when the control has moved. */
    void designFor (float control) noexcept;

    void filterChannel (float* samples, int count, int channel) noexcept;

    float lastControl = 0.0f;
    float lastCutoffs[2] {}; // high-pass, low-pass, for lastControl
    bool designKnown = false;
    Tuning highPass, lowPass;
    std::vector<Integrators> memory; // per channel: the high-pass, then the low-pass
};
