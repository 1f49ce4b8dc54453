// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "core/kernel/FilterDSPKernel.h"
#include "core/processor/MidiProcessor.h"

#include <array>

/** Hands every audio bus of the host buffer to the kernel. */
class EffectProcessor : public MidiProcessor
{
public:
    EffectProcessor (DSPKernel* kernel, std::string productIdentifier, PresetManager* presetManager,
                     const BusesProperties& buses);

    bool supportsMPE() const override { return false; }
    bool reportsMidiToDelegate() const override { return false; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processorLayoutsChanged() override;
    void processSubBlock (juce::AudioBuffer<float>& buffer, uint64_t numSamples, int64_t startSample) override;

private:
    /** Where a bus's channels lie in the block's buffer. */
    struct BusPlace
    {
        int first = 0;
        int count = 0;
    };
    /** Reads the bus layout; never while a block runs (hosts change layouts only then). */
    void updateBusPlaces();
    /** True when the kernel's lists were built from these very channels; otherwise
        remembers them for the lists about to be built. */
    bool channelsAlreadyHanded (float* const* channels, int numChannels) noexcept;
    /** Builds the buses' channel lists for the kernel; only a block whose channels moved
        needs it, so it is kept out of the lines every block runs. */
    DK_COLD void handChannels (float* const* channels, int numChannels);

    // Looked up once: the kernel's type never changes, and sub-blocks are a hot path.
    FilterDSPKernel* const filterKernel;
    std::vector<FilterDSPKernel::ChannelList> inputRecords;
    std::vector<FilterDSPKernel::ChannelList> outputRecords;
    std::vector<BusPlace> inputPlaces, outputPlaces;
    int mainInputChannels = 0;
    int mainOutputChannels = 0;
    /** The channel pointers (and count) the kernel's lists were last built from; -1: none.
        A host, or a wrapper's own buffer, mostly hands the same channels block after
        block, and then the lists already hold them. */
    static constexpr int maxHandedChannels = 2 * FilterDSPKernel::maxBuses;
    std::array<float*, maxHandedChannels> handedChannels {};
    int handedChannelCount = -1;
};
