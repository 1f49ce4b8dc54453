// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drives a kernel the way the processor does: one input bus and fourteen stereo output
// buses, process called for bus 0 and then every other bus per sub-block.

#include "core/kernel/FilterDSPKernel.h"
#include "core/kernel/KernelPreparation.h"

#include <array>
#include <vector>

namespace dktest
{
struct KernelHarness
{
    static constexpr int numOutputBuses = 14;

    KernelHarness (FilterDSPKernel& k, double rate, int maxBlock, int channels = 2)
        : kernel (k), blockCapacity (maxBlock)
    {
        prepareKernel (kernel, rate, channels);
        input.assign ((size_t) channels, std::vector<float> ((size_t) maxBlock, 0.0f));
        outputs.assign ((size_t) numOutputBuses, std::vector<std::vector<float>> (2, std::vector<float> ((size_t) maxBlock, 0.0f)));
        for (int c = 0; c < FilterDSPKernel::maxChannelsPerBus; ++c)
            inputList[0][(size_t) c] = c < channels ? input[(size_t) c].data() : nullptr;
        for (int b = 0; b < numOutputBuses; ++b)
            for (int c = 0; c < FilterDSPKernel::maxChannelsPerBus; ++c)
                outputList[(size_t) b][(size_t) c] = c < channels ? outputs[(size_t) b][(size_t) c].data() : nullptr;
    }

    /** Processes n samples of signal (the same on every channel) starting at offset;
        the outputs are left in outputs[bus][channel][0..n). */
    void process (const float* signal, int n)
    {
        for (auto& channel : input)
            std::copy (signal, signal + n, channel.begin());
        kernel.setChannelLists (inputList.data(), 1, outputList.data(), numOutputBuses);
        for (int b = 0; b < numOutputBuses; ++b)
            kernel.process (n, 0, b);
    }

    /** As process, with a signal of its own for each channel. */
    void processChannels (const float* const* signals, int n)
    {
        for (size_t c = 0; c < input.size(); ++c)
            std::copy (signals[c], signals[c] + n, input[c].begin());
        kernel.setChannelLists (inputList.data(), 1, outputList.data(), numOutputBuses);
        for (int b = 0; b < numOutputBuses; ++b)
            kernel.process (n, 0, b);
    }

    /** Processes one host block of n samples as sub-blocks split at the given starts
        (each start > 0 opens a new sub-block), as the processor does at note events. */
    void processSplit (const float* signal, int n, const std::vector<int>& splits)
    {
        for (auto& channel : input)
            std::copy (signal, signal + n, channel.begin());
        kernel.setChannelLists (inputList.data(), 1, outputList.data(), numOutputBuses);
        std::vector<int> starts { 0 };
        starts.insert (starts.end(), splits.begin(), splits.end());
        starts.push_back (n);
        for (size_t k = 0; k + 1 < starts.size(); ++k)
            for (int b = 0; b < numOutputBuses; ++b)
                kernel.process (starts[k + 1] - starts[k], starts[k], b);
    }

    FilterDSPKernel& kernel;
    int blockCapacity;
    std::vector<std::vector<float>> input;
    std::vector<std::vector<std::vector<float>>> outputs;
    std::array<FilterDSPKernel::ChannelList, 1> inputList {};
    std::array<FilterDSPKernel::ChannelList, numOutputBuses> outputList {};
};
} // namespace dktest
