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

    // Each bus's channels follow the earlier buses' in the block's buffer: a running
    // offset finds them without asking for every bus where it starts.
    float* const* channels = buffer.getArrayOfWritePointers();
    const int numChannels = buffer.getNumChannels();
    const auto fill = [channels, numChannels] (auto& record, int first, int count) {
        for (int k = 0; k < FilterDSPKernel::maxChannelsPerBus; ++k)
            record[(size_t) k] = k < count && first + k < numChannels ? channels[first + k] : nullptr;
    };

    const int numInputs = std::min ((int) inputRecords.size(), getBusCount (true));
    for (int j = 0, first = 0; j < numInputs; ++j)
    {
        const int count = getChannelCountOfBus (true, j);
        fill (inputRecords[(size_t) j], first, count);
        first += count;
    }

    const int numOutputs = std::min ((int) outputRecords.size(), getBusCount (false));
    const int mainChannels = std::min (out.getNumChannels(), FilterDSPKernel::maxChannelsPerBus);
    // processBlock cleared every channel past the input's before the first sub-block.
    const int firstClearedChannel = getTotalNumInputChannels();
    for (int j = 0, first = 0; j < numOutputs; ++j)
    {
        const int count = getChannelCountOfBus (false, j);
        fill (outputRecords[(size_t) j], first, std::min (count, mainChannels));
        if (filterKernel != nullptr && j < FilterDSPKernel::maxBuses)
            filterKernel->outputArrivesSilent[(size_t) j] = first >= firstClearedChannel;
        first += count;
    }

    if (filterKernel != nullptr)
        filterKernel->setChannelLists (inputRecords.data(), numInputs, outputRecords.data(), numOutputs);

    for (int b = 0; b < numOutputs; ++b)
        kernel->process ((int) numSamples, (int) startSample, b);
}
