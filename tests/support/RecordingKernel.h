// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/FilterDSPKernel.h"
#include "core/params/ParameterList.h"

#include <vector>

/** A kernel that records every call the processor makes, for tests of the processor chain. */
class RecordingKernel : public FilterDSPKernel
{
public:
    // One record per call, in call order; the fields a call's kind does not use stay zero.
    struct Call
    {
        enum Kind
        {
            midi,
            process
        } kind;
        int numSamples = 0;
        int startSample = 0;
        int bus = 0;
        int status = 0;
        int64_t position = 0;
        int64_t eventTime = 0;
    };

    RecordingKernel() { setParameterList (new ParameterList()); }

    bool acceptsMidi() const override { return true; }
    void reset() override {}
    void setParameter (int, float) override {}
    int getLatencySamples() override { return latency; }

    void process (int numSamples, int startSample, int bus) override
    {
        beginProcess (bus);
        // A process call fills only kind, samples, start and bus; status, position and event time
        // stay zero.
        calls.push_back ({ Call::process, numSamples, startSample, bus, 0, 0 });
        // Buses at or above numOutputBuses, and null channels, are left untouched; every other
        // sample in the block becomes fillValue.
        if (bus < numOutputBuses)
            for (auto* channel : outputChannels[(size_t) bus])
                if (channel != nullptr)
                    for (int i = 0; i < numSamples; ++i)
                        channel[startSample + i] = fillValue;
    }

    void handleMidiMessage (const uint8_t* message, int64_t eventTime, int64_t position) override
    {
        // Keeps only the message's first byte, its status.
        calls.push_back ({ Call::midi, 0, 0, 0, message[0], position, eventTime });
    }

    // Lets a test push MIDI out through the kernel's own output path.
    void emit (PackedMidi message) { addMidiOutput (message); }

    std::vector<Call> calls;
    // Returned as is by getLatencySamples, so a test sets the latency the processor reports.
    int latency = 0;
    float fillValue = 0.25f;
};
