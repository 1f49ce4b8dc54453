#pragma once

#include "core/kernel/FilterDSPKernel.h"
#include "core/processor/MidiProcessor.h"

/** Hands every audio bus of the host buffer to the kernel. */
class EffectProcessor : public MidiProcessor
{
public:
    EffectProcessor (DSPKernel* kernel, std::string productIdentifier, PresetManager* presetManager,
                     const BusesProperties& buses);

    bool supportsMPE() const override { return false; }
    bool reportsMidiToDelegate() const override { return false; }
    void processSubBlock (juce::AudioBuffer<float>& buffer, uint64_t numSamples, int64_t startSample) override;

private:
    // Looked up once: the kernel's type never changes, and sub-blocks are a hot path.
    FilterDSPKernel* const filterKernel;
    std::vector<FilterDSPKernel::ChannelList> inputRecords;
    std::vector<FilterDSPKernel::ChannelList> outputRecords;
};
