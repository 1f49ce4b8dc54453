// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/processor/EffectProcessor.h"

#include <algorithm>

EffectProcessor::EffectProcessor (DSPKernel* k, std::string identifier, PresetManager* manager, const BusesProperties& buses)
    : MidiProcessor (k, std::move (identifier), manager, buses),
      filterKernel (dynamic_cast<FilterDSPKernel*> (k))
{
    inputRecords.resize ((size_t) getBusCount (true));
    outputRecords.resize ((size_t) getBusCount (false));
    updateBusPlaces();
}

void EffectProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    updateBusPlaces();
    MidiProcessor::prepareToPlay (sampleRate, samplesPerBlock);
}

void EffectProcessor::processorLayoutsChanged()
{
    updateBusPlaces();
}

void EffectProcessor::updateBusPlaces()
{
    // Each bus's channels follow the earlier buses' in the block's buffer. Asking JUCE for
    // every bus's channel count each block costs more than a 64-sample block's signal
    // work on some buses; the layout only changes while no block runs.
    const auto placeBuses = [this] (bool isInput, std::vector<BusPlace>& places, int recordCount) {
        places.clear();
        const int count = std::min (recordCount, getBusCount (isInput));
        for (int j = 0, first = 0; j < count; ++j)
        {
            const int channels = getChannelCountOfBus (isInput, j);
            places.push_back ({ first, channels });
            first += channels;
        }
    };
    placeBuses (true, inputPlaces, (int) inputRecords.size());
    placeBuses (false, outputPlaces, (int) outputRecords.size());
    mainInputChannels = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    mainOutputChannels = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
    handedChannelCount = -1;
}

bool EffectProcessor::channelsAlreadyHanded (float* const* channels, int numChannels) noexcept
{
    if (numChannels == handedChannelCount && std::equal (channels, channels + numChannels, handedChannels.begin()))
        return true;
    if (numChannels > maxHandedChannels)
    {
        handedChannelCount = -1;
        return false;
    }
    std::copy (channels, channels + numChannels, handedChannels.begin());
    handedChannelCount = numChannels;
    return false;
}

void EffectProcessor::processSubBlock (juce::AudioBuffer<float>& buffer, uint64_t numSamples, int64_t startSample)
{
    float* const* channels = buffer.getArrayOfWritePointers();
    const int numChannels = buffer.getNumChannels();

    // The main output's channels beyond the main input's (both start the buffer).
    for (int channel = mainInputChannels; channel < std::min (mainOutputChannels, numChannels); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    // The lists depend on nothing else: the layout, and with it the places and the input's
    // channel count, changes only between blocks, and forgets the channels handed.
    if (filterKernel != nullptr && channelsAlreadyHanded (channels, numChannels))
    {
        kernel->processBuses ((int) numSamples, (int) startSample, (int) outputPlaces.size());
        return;
    }

    handChannels (channels, numChannels);
    kernel->processBuses ((int) numSamples, (int) startSample, (int) outputPlaces.size());
}

void EffectProcessor::handChannels (float* const* channels, int numChannels)
{
    // A bus's channel k is handed over when it lies within the bus and the buffer.
    static_assert (FilterDSPKernel::maxChannelsPerBus == 2, "a record holds a stereo bus");
    const auto fill = [channels, numChannels] (auto& record, int first, int count) {
        const int handed = std::min (count, numChannels - first);
        record[0] = handed > 0 ? channels[first] : nullptr;
        record[1] = handed > 1 ? channels[first + 1] : nullptr;
    };

    const int numInputs = (int) inputPlaces.size();
    for (int j = 0; j < numInputs; ++j)
        fill (inputRecords[(size_t) j], inputPlaces[(size_t) j].first, inputPlaces[(size_t) j].count);

    const int numOutputs = (int) outputPlaces.size();
    const int mainChannels = std::min (std::min (mainOutputChannels, numChannels), FilterDSPKernel::maxChannelsPerBus);
    // processBlock cleared every channel past the input's before the first sub-block.
    const int firstClearedChannel = getTotalNumInputChannels();
    for (int j = 0; j < numOutputs; ++j)
    {
        const auto& place = outputPlaces[(size_t) j];
        fill (outputRecords[(size_t) j], place.first, std::min (place.count, mainChannels));
        if (filterKernel != nullptr && j < FilterDSPKernel::maxBuses)
            filterKernel->outputArrivesSilent[(size_t) j] = place.first >= firstClearedChannel;
    }

    if (filterKernel != nullptr)
        filterKernel->setChannelLists (inputRecords.data(), numInputs, outputRecords.data(), numOutputs);
}
