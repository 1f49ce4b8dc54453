// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "core/math/Vector.h"
#include "dsp/RampState.h"
#include "dsp/TriggerDetector.h"
#include "dsp/Waveshaper.h"

#include <algorithm>
#include <memory>
#include <vector>

/** Phase offsets and shaping shared by the phasors' parameter records. */
struct PhasorOffsets
{
    /** Per-channel offset buffers indexed by channel (perChannelOffsetCount of them),
        or none. */
    const float* const* perChannelOffsets = nullptr;
    int perChannelOffsetCount = 0;
    /** Added to every channel's phase, or none. */
    const float* commonOffset = nullptr;
    /** Per-sample skew amount of the phase (-1..1), or none. */
    const float* shape = nullptr;
    /** Pulses that restart the phase when retrigger is on, or none. */
    const float* trigger = nullptr;
};

/** Per-channel phase memory, restart at trigger pulses, phase offsets and shaping,
    shared by Phasor and BeatPhasor.

    The phase memory is kept in cycles whatever form the frequency comes in, so a
    switch between a constant and a per-sample frequency continues the phase. */
template <typename Parameters>
class PhasorBase : public MultiChannelProcessBlock<Parameters>
{
public:
    PhasorBase()
        : phaseBuffer (new float[(size_t) blockBufferStartCapacity]()), triggerDetector (std::make_unique<TriggerDetector> (TriggerDetector::pulses))
    {
        blockCapacity = blockBufferStartCapacity;
        shaper.curveType = Waveshaper::skew;
        shaper.positiveSkew = true;
        phases.assign ((size_t) this->channelCount, 0.0f);
    }

    void prepare (int numChannels, double newSampleRate) override
    {
        const auto previousChannels = this->channelCount;
        ProcessBlock::prepare (numChannels, newSampleRate);
        shaper.prepare (numChannels, newSampleRate);
        phases.resize ((size_t) std::max (numChannels, 0), 0.0f);

        if (numChannels != previousChannels)
            rampStates.clear();

        if (rampStates.empty())
            for (int c = 0; c < numChannels; ++c)
                rampStates.push_back (IPPRampState::create());
    }

    void reset() override
    {
        shaper.reset();
        std::fill (phases.begin(), phases.end(), 0.0f);

        for (auto& r : rampStates)
            r->reset();
    }

    void process (float*, int, int, const Parameters*) override {}

    virtual void resetPhase (int channel)
    {
        if (channel >= 0 && channel < (int) phases.size())
            phases[(size_t) channel] = 0.0f;
    }

    /** Sizes the phase buffer for blocks of at most samples (1..maxBlockSize); never on
        the audio thread. Longer blocks are processed only up to it. */
    virtual void setBlockCapacity (int samples)
    {
        samples = std::clamp (samples, 1, maxBlockSize);
        if (samples == blockCapacity)
            return;
        phaseBuffer.reset (new float[(size_t) samples]());
        blockCapacity = samples;
    }

    int getBlockCapacity() const noexcept { return blockCapacity; }

    /** The detector already exists, so switching retrigger on never allocates. */
    virtual void setRetrigger (bool on) { retrigger = on; }

    bool getRetrigger() const noexcept { return retrigger; }

    /** Adds the fixed, common and per-channel offsets, bends the phase by the shape
        buffer, and wraps it (keeping its sign). */
    virtual void applyOffsetAndShape (float* phase, int count, int channel, const PhasorOffsets& offsets)
    {
        using namespace DorvikDSP;
        const auto len = (VectorLength) count;

        if (phaseOffset != 0.0f)
            vectorAddConstantInPlace (phaseOffset, phase, len);

        if (offsets.commonOffset != nullptr)
            vectorAddInPlace (offsets.commonOffset, phase, len);

        if (offsets.perChannelOffsets != nullptr && channel < offsets.perChannelOffsetCount
            && offsets.perChannelOffsets[channel] != nullptr)
            vectorAddInPlace (offsets.perChannelOffsets[channel], phase, len);

        if (offsets.shape != nullptr)
        {
            vectorFrac (phase, phase, len);
            WaveshaperParameters w;
            w.amount.setBuffer (offsets.shape);
            shaper.process (phase, count, channel, &w);
        }

        vectorFrac (phase, phase, len);
    }

    /** Phase in samples-times-cycles: restarts at every trigger pulse, else a running
        sum of the increments from the channel's memory. */
    void accumulatePhase (const float* increments, const float* trigger, int channel, int count)
    {
        using namespace DorvikDSP;

        auto* p = phaseBuffer.get();
        const auto constant = isConstantBuffer (increments, count);

        // Without a trigger signal there is nothing to restart at: carry on from the
        // memory instead of restarting every block.
        p[0] = trigger != nullptr && trigger[0] > 0.0f ? 0.0f : memoryInSamples (channel);

        auto fill = [&] (int from, int to) {
            if (to <= from + 1)
                return;
            if (constant)
                vectorSlope (p + from, (VectorLength) (to - from), p[from], increments[0]);
            else
                for (int j = from + 1; j < to; ++j)
                    p[j] = p[j - 1] + increments[j - 1];
        };

        int q = 0;

        triggerDetector->detect (trigger, count, [&] (uint64_t k64) {
            const auto k = (int) k64;
            fill (q, k);
            p[k] = 0.0f;
            q = k;
        });

        fill (q, count);
    }

    float phaseOffset = 0.0f;

protected:
    float memoryInSamples (int channel) const noexcept
    {
        return phases[(size_t) channel] * (float) this->sampleRate;
    }

    /** Constant increment inc (cycles per sample) from the channel's memory. */
    void runConstant (float* out, int count, int channel, float increment) noexcept
    {
        auto& memory = phases[(size_t) channel];
        DorvikDSP::vectorSlope (out, (DorvikDSP::VectorLength) count, memory, increment);
        const auto p = increment + out[count - 1];
        memory = p - std::trunc (p);
    }

    /** Per-sample frequency hz (in Hz): phase from the running sum, or from the
        trigger-split sum with retrigger on. */
    void runFrequencyBuffer (float* out, int count, int channel, const float* hz, const float* trigger)
    {
        if (retrigger)
            accumulatePhase (hz, trigger, channel, count);
        else
            accumulateRamp (memoryInSamples (channel), hz, phaseBuffer.get(), (DorvikDSP::VectorLength) count, *rampStates[(size_t) channel]);
        finishFrequencyBuffer (out, count, channel, hz);
    }

    /** runFrequencyBuffer's steps after the running sum, which phaseBuffer holds. */
    void finishFrequencyBuffer (float* out, int count, int channel, const float* hz)
    {
        using namespace DorvikDSP;
        const auto len = (VectorLength) count;
        auto* p = phaseBuffer.get();

        // A zero rate freezes the phase instead of dividing by 0.
        const auto rate = this->sampleRate;
        vectorMultiplyConstant (p, rate > 0.0 ? (float) (1.0 / rate) : 0.0f, out, len);

        const auto a = hz[count - 1] + p[count - 1];
        const auto b = rate > 0.0 ? (float) ((double) a / rate) : 0.0f;
        phases[(size_t) channel] = b - std::trunc (b);
    }

    bool isChannelReady (int channel) const noexcept
    {
        return channel >= 0 && channel < (int) phases.size() && channel < (int) rampStates.size();
    }

    Waveshaper shaper;
    std::unique_ptr<float[]> phaseBuffer;
    int blockCapacity = maxBlockSize;
    std::unique_ptr<TriggerDetector> triggerDetector;
    bool retrigger = false;
    std::vector<float> phases;
    std::vector<std::unique_ptr<IPPRampState>> rampStates;
};
