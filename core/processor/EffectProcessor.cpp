#include "core/processor/EffectProcessor.h"

EffectProcessor::EffectProcessor (DSPKernel* k, std::string identifier, PresetManager* manager, const BusesProperties& buses)
    : MidiProcessor (k, std::move (identifier), manager, buses),
      filterKernel (dynamic_cast<FilterDSPKernel*> (k))
{
    inputRecords.resize ((size_t) getBusCount (true));
    outputRecords.resize ((size_t) getBusCount (false));
}

void EffectProcessor::processSubBlock (juce::AudioBuffer<float>& buffer, uint64_t numSamples, int64_t startSample)
{
    auto in = getBusBuffer (buffer, true, 0);
    auto out = getBusBuffer (buffer, false, 0);
    for (int channel = in.getNumChannels(); channel < out.getNumChannels(); ++channel)
        out.clear (channel, 0, out.getNumSamples());

    const int numInputs = std::min ((int) inputRecords.size(), getBusCount (true));
    for (int j = 0; j < numInputs; ++j)
    {
        auto bus = getBusBuffer (buffer, true, j);
        auto& record = inputRecords[(size_t) j];
        for (int k = 0; k < FilterDSPKernel::maxChannelsPerBus; ++k)
            record[(size_t) k] = k < bus.getNumChannels() ? bus.getWritePointer (k) : nullptr;
    }

    const int numOutputs = std::min ((int) outputRecords.size(), getBusCount (false));
    const int mainChannels = std::min (out.getNumChannels(), FilterDSPKernel::maxChannelsPerBus);
    // processBlock cleared every channel past the input's before the first sub-block.
    const int firstClearedChannel = getTotalNumInputChannels();
    int firstChannel = 0;
    for (int j = 0; j < numOutputs; ++j)
    {
        auto bus = getBusBuffer (buffer, false, j);
        auto& record = outputRecords[(size_t) j];
        for (int k = 0; k < FilterDSPKernel::maxChannelsPerBus; ++k)
            record[(size_t) k] = (k < mainChannels && k < bus.getNumChannels()) ? bus.getWritePointer (k) : nullptr;
        if (filterKernel != nullptr && j < FilterDSPKernel::maxBuses)
            filterKernel->outputArrivesSilent[(size_t) j] = firstChannel >= firstClearedChannel;
        firstChannel += bus.getNumChannels();
    }

    if (filterKernel != nullptr)
        filterKernel->setChannelLists (inputRecords.data(), numInputs, outputRecords.data(), numOutputs);

    for (int b = 0; b < numOutputs; ++b)
        kernel->process ((int) numSamples, (int) startSample, b);
}
