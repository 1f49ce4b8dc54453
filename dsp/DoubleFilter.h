// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"

#include <vector>

// With 1, a processor with AVX filters a stereo pair in four lanes (the same output).
#ifndef DK_DOUBLE_FILTER_AVX
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define DK_DOUBLE_FILTER_AVX 1
#else
#define DK_DOUBLE_FILTER_AVX 0
#endif
#endif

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

    /** Channels 0 and 1 at once, as process() on each: the same filter at less cost. */
    void processStereo (float* left, float* right, int count, const DoubleFilterParameters* parameters);

    /** processStereo of two filters, each on its own pair of channels. Each filter's steps
        wait on its last; the two filters' run side by side, so neither waits alone. */
    static void processStereoPair (DoubleFilter& first, DoubleFilter& second, float* firstLeft, float* firstRight, float* secondLeft,
                                   float* secondRight, int count, const DoubleFilterParameters* firstParameters,
                                   const DoubleFilterParameters* secondParameters);

    /** Whether prepare may choose the AVX form of processStereo where the processor has
        it (the default); both give the same output. */
    void setWideWhereAvailable (bool shouldUseWide) noexcept { wideWhereAvailable = shouldUseWide; }

    /** Note units to Hz in place, clamped into [20 Hz, sampleRate / 2.1]. */
    void noteToCutoffHz (float* buffer, int count) const noexcept;

private:
    /** One section as the integrators' update and its output, each a sum over the two
        integrators and the input (its trapezoidal state-variable form, multiplied out). */
    struct Section
    {
        double m11 = 0.0, m12 = 0.0, n1 = 0.0; // the first integrator's next charge
        double m21 = 0.0, m22 = 0.0, n2 = 0.0; // the second's
        double c1 = 0.0, c2 = 0.0, d = 1.0;    // the output
    };

    /** One section's memory: its two integrators. */
    struct Integrators
    {
        double first = 0.0, second = 0.0;
    };

    static Section sectionFor (float cutoffHz, float sampleRate, bool highPass) noexcept;

    /** Designs both sections from the control at a block's first sample (the resonance
        is constant, so one design serves the call), only when the control has moved. */
    void designFor (float control) noexcept;

    void filterChannel (float* samples, int count, int channel) noexcept;
#if DK_DOUBLE_FILTER_AVX
    void filterStereoWide (float* left, float* right, int count) noexcept;
    /** filterStereoWide of both filters, their steps taken in turn. */
    static void filterStereoWidePair (DoubleFilter& first, DoubleFilter& second, float* firstLeft, float* firstRight, float* secondLeft,
                                      float* secondRight, int count) noexcept;
    /** The steps of both: the wide form for Filters filters, each on its own stereo pair. */
    template <int Filters>
    static void filterStereoWideLanes (DoubleFilter* const (&filters)[Filters], float* const (&lefts)[Filters],
                                       float* const (&rights)[Filters], int count) noexcept;
    /** Whether processStereo takes the wide form with these parameters. */
    bool filtersWide (int count, const DoubleFilterParameters* parameters) const noexcept;
#endif

    /** Memory that is no longer a number would stay so for good: it starts again from silence. */
    static void keepFinite (Integrators& memory) noexcept;
    /** Takes back the stereo forms' lanes: the first integrators in store[0], the second in
        store[1], each as the left and right high-pass, then the left and right low-pass. */
    void keepLanes (const double (&store)[2][4]) noexcept;

    bool wideWhereAvailable = true;
    bool wide = false;
    float lastControl = 0.0f;
    bool designKnown = false;
    Section highPass, lowPass;
    std::vector<Integrators> memory; // per channel: the high-pass, then the low-pass
};
