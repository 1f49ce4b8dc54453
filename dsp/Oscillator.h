// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "dsp/Noise.h"
#include "dsp/Phasor.h"

#include <memory>
#include <vector>

namespace DorvikDSP
{

/** The oscillator's own phase settings; with externalPhase set the block already
    holds the phase and none of the others is read. */
struct OscillatorParameters
{
    ParameterValue frequency;
    ParameterValue timeShape;
    const float* const* perChannelOffsets = nullptr;
    int perChannelOffsetCount = 0;
    bool externalPhase = true;
};

/** Turns a phase (0..1) into a waveform in -1..1: cosine, sine, triangle, rising saw,
    square, noise or falling ramp. */
class Oscillator : public MultiChannelProcessBlock<OscillatorParameters>
{
public:
    enum Shape
    {
        cosine = 0,
        sine = 1,
        triangle = 2,
        risingSaw = 3,
        square = 4,
        noise = 5,
        fallingRamp = 6
    };

    Oscillator();

    void prepare (int numChannels, double newSampleRate) override;
    void reset() override;

    /** Sizes the own phasor's buffer for blocks of at most samples; never on the audio thread. */
    void setBlockCapacity (int samples) { phasor.setBlockCapacity (samples); }

    /** The phase in the block becomes the waveform, in place. Without externalPhase
        the phase is first made by the oscillator's own phasor. */
    void process (float* samples, int count, int channel, const OscillatorParameters* parameters) override;

    /** Triangle, saws and square from the shared band-limited tables, chosen by the
        per-sample frequency of the parameters; the tables are made here when first needed,
        so switch it on off the audio thread. */
    void setBandLimited (bool on);
    bool isBandLimited() const noexcept { return bandLimited; }

    int shape = cosine;
    /** Added to the phase before shaping, one per shape; a shape beyond the table has
        no offset. */
    std::vector<float> phaseOffsets;

private:
    bool processBandLimited (float* p, int count, const OscillatorParameters& parameters);

    bool bandLimited = false;
    Phasor phasor;
    Noise noiseSource;
};

} // namespace DorvikDSP
