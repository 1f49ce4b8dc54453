// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "dsp/BiquadFilter.h"

/** The amount of the curve, the fold depth and rate, and an input offset in percent. */
struct WaveshaperParameters
{
    ParameterValue amount;
    ParameterValue foldDepth;
    ParameterValue foldRate;
    ParameterValue inputOffset;
};

/** Bends a block of values through a transfer curve. The phasors use the skew curve,
    which keeps 0 and 1 fixed and bends the ramp between them. */
class Waveshaper : public MultiChannelProcessBlock<WaveshaperParameters>
{
public:
    enum CurveType
    {
        hardClip = 0,
        cubicSoftClip = 1,
        tanhCurve = 2,
        exponential = 3,
        sine = 4,
        chebyshev2 = 5,
        chebyshev3 = 6,
        chebyshev4 = 7,
        chebyshev5 = 8,
        skew = 9,
        power = 10,
        arctangent = 11,
        logarithmic = 12
    };

    /** Works sample by sample in place, so it owns no block buffers: every phasor of
        every LFO has one. */
    Waveshaper();

    void prepare (int numChannels, double newSampleRate) override;
    void reset() override {}
    void process (float* samples, int count, int channel, const WaveshaperParameters* parameters) override;

    int curveType = hardClip;
    bool foldOn = false;
    bool dcFilterOn = false;
    bool positiveSkew = false;

private:
    void applySkew (float* samples, int count, const ParameterValue& amount) noexcept;

    BiquadFilter dcFilter { BiquadCoefficients::highPass };
};
