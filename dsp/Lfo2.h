// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "dsp/BeatPhasor.h"
#include "dsp/BiquadFilter.h"
#include "dsp/Oscillator.h"
#include "dsp/Phasor.h"
#include "dsp/RandomOscillator.h"
#include "dsp/Smooth.h"

#include <vector>

namespace DorvikDSP
{

/** The LFO's settings as its owner fills them; offsets, shape, scale and offset act
    only in buffer form. */
struct Lfo2Parameters
{
    ParameterValue freeRate; // Hz
    ParameterValue syncRate; // bars
    ParameterValue timeOffset;
    const float* const* channelOffsets = nullptr;
    int channelOffsetCount = 0;
    const float* trigger = nullptr;
    ParameterValue scale;
    ParameterValue offset;
    ParameterValue timeShape;
    ParameterValue smooth; // ms
};

/** A low-frequency oscillator: a free or tempo phase, a waveform or a random value per
    cycle, then optional smoothing and a 1 kHz low-pass, scale and offset, clamped
    into -1..1. */
class Lfo2 : public MultiChannelProcessBlock<Lfo2Parameters>
{
public:
    enum SyncMode
    {
        freeRunning = 0,
        tempo = 1,
        tempoLocked = 2
    };

    enum WaveMode
    {
        oscillatorWave = 0,
        randomWave = 1
    };

    Lfo2();

    void prepare (int numChannels, double newSampleRate) override;

    /** Sizes the phasors' work buffers for blocks of at most samples; never on the audio thread. */
    void setBlockCapacity (int samples)
    {
        freePhasor.setBlockCapacity (samples);
        tempoPhasor.setBlockCapacity (samples);
        oscillator.setBlockCapacity (samples);
    }
    void reset() override;
    void process (float* output, int count, int channel, const Lfo2Parameters* parameters) override;

    /** first.process and second.process on one channel, each output exactly as from its
        own call: the two 1 kHz low-passes, a serial chain a sample each, run side by side. */
    static void processPair (Lfo2& first, Lfo2& second, float* firstOutput, float* secondOutput, int count, int channel,
                             const Lfo2Parameters& firstParameters, const Lfo2Parameters& secondParameters);

    /** The rate the tempo phasor gets for a requested one: as asked with triplets
        allowed or when it is a whole number of 1/64 bars, otherwise the next smaller
        entry of the rate table (or the current rate when none is smaller). */
    float snapSyncRate (float requested) const noexcept;

    bool smoothOn = false;
    bool filterOn = false;
    int syncMode = freeRunning;
    int waveMode = oscillatorWave;
    bool allowTriplets = false;

    Phasor freePhasor;
    BeatPhasor tempoPhasor;
    Oscillator oscillator;
    RandomOscillator random;
    Smooth smoother;
    BiquadFilter filter { BiquadCoefficients::lowPass };
    std::vector<float> syncRates;

private:
    /** process's steps before its low-pass: the phase, then the waveform and smoothing;
        processFromFilter's after it. */
    void processPhase (float* output, int count, int channel, const Lfo2Parameters& p);
    void processWave (float* output, int count, int channel, const Lfo2Parameters& p);
    static void fillOffsets (PhasorOffsets& o, const Lfo2Parameters& p) noexcept;
    static PhasorParameters freePhasorParameters (const Lfo2Parameters& p) noexcept;
    void processFromFilter (float* output, int count, const Lfo2Parameters& p);
    static BiquadFilterParameters lowPassSettings() noexcept;
};

} // namespace DorvikDSP
