// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "dsp/BiquadCoefficients.h"
#include "dsp/BiquadState.h"

#include <memory>
#include <vector>

/** Cutoff in Hz, resonance in dB and gain in dB. */
struct BiquadFilterParameters
{
    ParameterValue cutoff;
    ParameterValue resonance;
    ParameterValue gain;
};

/** A cascade of identical second-order sections of one of eight responses.

    Coefficients are recomputed only when a setting changes. When cutoff and resonance
    both come as buffers they are sampled once per update interval (the block-size
    field, 64); otherwise once per call. */
class BiquadFilter : public MultiChannelProcessBlock<BiquadFilterParameters>
{
public:
    BiquadFilter() = default;
    explicit BiquadFilter (int type) : filterType (type) {}

    /** Rebuilds the sections with cleared memory; a new sample rate forces a redesign. */
    void prepare (int numChannels, double newSampleRate) override;
    void reset() override;
    void process (float* samples, int count, int channel, const BiquadFilterParameters* parameters) override;

    const BiquadCoefficients& getCoefficients() const noexcept { return coefficients; }

    /** first.process() then second.process() on the same samples of one channel. */
    static void processInSeries (BiquadFilter& first, const BiquadFilterParameters& firstParameters, BiquadFilter& second,
                                 const BiquadFilterParameters& secondParameters, float* samples, int count, int channel);

    /** The same for channels 0 (left) and 1 (right) together: in one pass over both
        where each filter is one section designed once for the call, with the same
        output as channel by channel. */
    static void processInSeries (BiquadFilter& first, const BiquadFilterParameters& firstParameters, BiquadFilter& second,
                                 const BiquadFilterParameters& secondParameters, float* left, float* right, int count);

    /** first.process (a) and second.process (b) of one channel with the same settings: in
        one pass over both where each filter is one section designed once for the call and
        the two designs agree, with the same output as one after the other. */
    static void processPair (BiquadFilter& first, BiquadFilter& second, const BiquadFilterParameters& parameters, float* a, float* b,
                             int count, int channel);

    /** How many times the coefficients were designed; lets tests see the laziness. */
    int getDesignCount() const noexcept { return designCount; }

    int filterType = BiquadCoefficients::lowPass;
    int sectionCount = 1;
    int sectionsPerChannel = 1;

private:
    /** Redesigns the coefficients if a setting changed. */
    void design (float cutoff, float q, float gain);

    /** True when a call with these settings runs one section designed once. */
    bool runsOneDesign (const BiquadFilterParameters& p, int channel) const noexcept;

    std::vector<std::unique_ptr<IPPBiquadState>> sections;
    float lastCutoff = 0.0f;
    float lastQ = 0.0f;
    float lastGain = 0.0f;
    bool dirty = false;
    int lastType = 0;
    BiquadCoefficients coefficients;
    int designCount = 0;
};
