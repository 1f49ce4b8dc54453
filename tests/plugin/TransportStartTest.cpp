// SPDX-License-Identifier: GPL-3.0-or-later
// Fences bounces that differ with how long the engine ran before the transport started: the output after a transport start must depend only on the audio, the parameters and the transport.
#include "core/params/PitchSlots.h"
#include "support/HostTransport.h"
#include "support/Melody.h"
#include "support/ProcessorRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

struct Bounce
{
    int block;
    double secondsBeforeStart;
};

/** Every output channel of a bounce: the engine runs with the transport stopped (silence in,
    as a stopped track plays) for secondsBeforeStart, then the transport rolls from 0 over a
    sung melody with MIDI notes at fixed transport positions. Harmony voices, correction of
    every voice and MIDI voices are on; nothing random. */
std::vector<std::vector<float>> bounce (const Bounce& b, const std::vector<float>& input)
{
    const double rate = 48000.0;
    PitchProcessor processor;
    dktest::StartableTransport transport;
    processor.setPlayHead (&transport);
    processor.setRateAndBufferSizeDetails (rate, b.block);
    processor.prepareToPlay (rate, b.block);
    for (const auto& [slot, value] : { std::pair { PitchSlot::Voice2State, 1.0f }, std::pair { PitchSlot::Voice2Pitch, -5.0f },
                                       std::pair { PitchSlot::TuneCorrection, 31.0f } })
        dktest::setPlainValue (processor, PitchSlots::index (slot), value);

    const int channels = processor.getTotalNumOutputChannels();
    juce::AudioBuffer<float> buffer (channels, b.block);
    juce::MidiBuffer midi;

    const auto stoppedSamples = (int64_t) (b.secondsBeforeStart * rate);
    for (int64_t done = 0; done < stoppedSamples; done += b.block)
    {
        buffer.clear();
        midi.clear();
        processor.processBlock (buffer, midi);
    }

    transport.playing = true;
    const std::vector<std::pair<int64_t, juce::MidiMessage>> notes = {
        { 12000, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) },
        { 40000, juce::MidiMessage::noteOff (1, 64) },
        { 50000, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90) },
        { 90000, juce::MidiMessage::noteOff (1, 67) },
    };
    std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> (input.size(), 0.0f));
    for (size_t pos = 0; pos + (size_t) b.block <= input.size(); pos += (size_t) b.block)
    {
        transport.position = (int64_t) pos;
        buffer.clear();
        for (int c = 0; c < processor.getTotalNumInputChannels(); ++c)
            buffer.copyFrom (c, 0, input.data() + pos, b.block);
        midi.clear();
        for (const auto& [at, message] : notes)
            if (at >= (int64_t) pos && at < (int64_t) pos + b.block)
                midi.addEvent (message, (int) (at - (int64_t) pos));
        processor.processBlock (buffer, midi);
        for (int c = 0; c < channels; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + b.block, out[(size_t) c].begin() + (long) pos);
    }
    processor.setPlayHead (nullptr);
    return out;
}

class TransportStart : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (TransportStart, BouncesAreTheSameWhateverTimeTheEngineRanBefore)
{
    const int block = GetParam();
    dktest::MelodyOptions options;
    options.jitterPercent = 0.0;
    auto melody = dktest::makeMelody (options).samples;
    melody.resize ((size_t) (48000 * 2.5));

    const auto first = bounce ({ block, 0.3 }, melody);
    const auto second = bounce ({ block, 0.75 }, melody);
    ASSERT_EQ (first.size(), second.size());

    for (size_t c = 0; c < first.size(); ++c)
    {
        float peak = 0.0f, worst = 0.0f;
        for (size_t i = 0; i < first[c].size(); ++i)
        {
            peak = std::max (peak, std::abs (first[c][i]));
            worst = std::max (worst, std::abs (first[c][i] - second[c][i]));
        }
        if (peak == 0.0f)
            continue;
        // Below -60 dB of the peak: the same bounce, not a near one.
        EXPECT_LT (worst, 0.001f * peak) << "output channel " << c << ": worst difference " << 20.0 * std::log10 (worst / peak)
                                         << " dB of the peak";
    }
}

INSTANTIATE_TEST_SUITE_P (Blocks, TransportStart, ::testing::Values (256, 1024));
