/*
 * A kernel with an empty parameter list that ignores parameter values, copies the first input bus
 * to output bus 0 and writes silence to every other output bus; it reports that it accepts MIDI.
 */
#pragma once

#include "core/kernel/DSPKernel.h"
#include "core/params/ParameterList.h"

#include <algorithm>
#include <cstring>

/** Copies the input to the main bus and silences the others. */
class PassThroughKernel : public FilterDSPKernel
{
public:
    PassThroughKernel() { setParameterList (new ParameterList()); }

    bool acceptsMidi() const override { return true; }
    void reset() override {}
    void setParameter (int, float) override {}

    void process (int numSamples, int startSample, int bus) override
    {
        beginProcess (bus);
        if (bus >= numOutputBuses)
            return;

        for (int channel = 0; channel < maxChannelsPerBus; ++channel)
        {
            float* out = outputChannels[(size_t) bus][(size_t) channel];
            if (out == nullptr)
                continue;
            out += startSample;
            const float* in = numInputBuses > 0 ? inputChannels[0][(size_t) channel] : nullptr;
            /* memmove stays correct when the host hands in the same buffer for input and output. */
            if (bus == 0 && in != nullptr)
                std::memmove (out, in + startSample, sizeof (float) * (size_t) numSamples);
            else
                std::fill (out, out + numSamples, 0.0f);
        }
    }
};
