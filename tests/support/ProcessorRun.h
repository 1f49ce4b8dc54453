// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the whole processor in-process over a generated signal, with parameter values
// and MIDI, and returns every output bus.

#include "core/processor/PitchProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace dktest
{
struct TimedMidi
{
    size_t sample = 0;
    juce::MidiMessage message;
};

/** A parameter a host automates: its plain value from the start of the block that holds
    sample on, as a host hands a change over with its block. */
struct TimedSetting
{
    size_t sample = 0;
    int index = 0;
    float value = 0.0f;
};

struct ProcessorRunResult
{
    std::vector<std::vector<std::vector<float>>> buses; // bus, channel, samples
    int latency = 0;

    const std::vector<float>& channel (int bus, int c) const { return buses[(size_t) bus][(size_t) c]; }
};

/** A host whose transport plays at a tempo from the take's first sample. */
struct PlayingTransport : public juce::AudioPlayHead
{
    double tempo = 120.0;
    double sampleRate = 48000.0;
    int64_t sample = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (tempo);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setTimeInSamples (sample);
        info.setTimeInSeconds ((double) sample / sampleRate);
        info.setPpqPosition ((double) sample / sampleRate * tempo / 60.0);
        return info;
    }
};

/** Sets a parameter's plain value in the processor's kernel, as the parameter road does. */
inline void setPlainValue (PitchProcessor& processor, int index, float value)
{
    processor.getKernel().setParameterValue (index, value, 0);
}

/** Runs processor (constructed by the caller) over input, the same signal on both input
    channels, in blocks of blockSize; with a playing tempo (bpm) above 0 the host's transport
    plays at it from the first sample; automation moves parameters at the blocks its samples
    fall in. */
inline ProcessorRunResult runProcessor (PitchProcessor& processor, const std::vector<float>& input, double sampleRate,
                                        int blockSize, const std::vector<std::pair<int, float>>& parameters = {},
                                        const std::vector<TimedMidi>& midi = {}, int announcedBlockSize = 0,
                                        double playingTempo = 0.0, const std::vector<TimedSetting>& automation = {})
{
    PlayingTransport transport;
    transport.tempo = playingTempo;
    transport.sampleRate = sampleRate;
    processor.setPlayHead (playingTempo > 0.0 ? &transport : nullptr);

    // A host may announce one block size and then send longer blocks.
    const int announced = announcedBlockSize > 0 ? announcedBlockSize : blockSize;
    processor.setRateAndBufferSizeDetails (sampleRate, announced);
    processor.prepareToPlay (sampleRate, announced);
    for (const auto& [index, value] : parameters)
        setPlainValue (processor, index, value);

    const int numBuses = processor.getBusCount (false);
    ProcessorRunResult result;
    result.buses.resize ((size_t) numBuses);
    for (int b = 0; b < numBuses; ++b)
        result.buses[(size_t) b].assign ((size_t) processor.getBus (false, b)->getNumberOfChannels(),
                                         std::vector<float> (input.size(), 0.0f));

    juce::AudioBuffer<float> buffer (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midiBuffer;
    for (size_t pos = 0; pos < input.size(); pos += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, input.size() - pos);
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        for (int c = 0; c < processor.getTotalNumInputChannels(); ++c)
            buffer.copyFrom (c, 0, input.data() + pos, n);
        midiBuffer.clear();
        for (const auto& event : midi)
            if (event.sample >= pos && event.sample < pos + (size_t) n)
                midiBuffer.addEvent (event.message, (int) (event.sample - pos));

        auto& kernel = processor.getKernel();
        for (const auto& setting : automation)
            if (setting.sample >= pos && setting.sample < pos + (size_t) n)
                kernel.setParameterValue (setting.index, setting.value, kernel.controlBlock.load());

        transport.sample = (int64_t) pos;
        processor.processBlock (buffer, midiBuffer);
        result.latency = processor.getLatencySamples();

        for (int b = 0; b < numBuses; ++b)
        {
            auto bus = processor.getBusBuffer (buffer, false, b);
            for (int c = 0; c < bus.getNumChannels(); ++c)
                std::copy (bus.getReadPointer (c), bus.getReadPointer (c) + n, result.buses[(size_t) b][(size_t) c].begin() + (long) pos);
        }
    }
    processor.setPlayHead (nullptr);
    return result;
}
} // namespace dktest
