// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/MidiKernel.h"

#include <array>

/** Adds the per-bus channel lists that the processor refills before each sub-block. */
class FilterDSPKernel : public MidiKernel
{
public:
    static constexpr int maxBuses = 16;
    static constexpr int maxChannelsPerBus = 2;
    using ChannelList = std::array<float*, maxChannelsPerBus>;

    bool acceptsMidi() const override { return false; }

    void setChannelLists (const ChannelList* inputs, int numInputs, const ChannelList* outputs, int numOutputs) noexcept;

    std::array<ChannelList, maxBuses> inputChannels {};
    std::array<ChannelList, maxBuses> outputChannels {};
    /** Set by a caller whose output buses arrive cleared for every block (the processor
        clears what the input does not share): the kernel may then leave a bus it has
        only silence for untouched. */
    std::array<bool, maxBuses> outputArrivesSilent {};
    int numInputBuses = 0;
    int numOutputBuses = 0;
};
