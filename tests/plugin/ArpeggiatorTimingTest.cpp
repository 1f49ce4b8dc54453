// SPDX-License-Identifier: GPL-3.0-or-later
// Fences arpeggiated notes that reach the MIDI voices late or merge into one when the arpeggiator's notes of earlier blocks are handed to the voices again, and a first step that sounded at the start of its block outside real-time mode.
#include "core/params/PitchSlots.h"
#include "core/processor/PitchProcessor.h"
#include "engine/PitchDSPKernel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double tempo = 120.0; // the processor's tempo without a host play head

struct Rate
{
    const char* name;
    float syncMode;      // ArpSyncMode: 0 "Free", 1 "Sync"
    float syncRateIndex; // ArpSyncRate: 0 1/64, 1 1/32, 3 1/16
    double wholeNotes;   // the step as a fraction of a whole note (Sync)
    float freeMs;        // ArpFreeRate (Free)

    int stepSamples() const
    {
        const double seconds = syncMode == 0.0f ? (double) freeMs / 1000.0 : wholeNotes * 4.0 * 60.0 / tempo;
        return (int) (seconds * rate);
    }
};

struct PlayedNote
{
    int64_t start = 0;
    int64_t length = 0;
    int pitch = 0;
};

/** The pitch processor, noting where each MIDI voice's trigger fell, how long its gate stayed
    open and what it sang, piece by piece: the voices' buffers hold the piece processed last. */
struct ObservedProcessor : public PitchProcessor
{
    void processSubBlock (juce::AudioBuffer<float>& buffer, uint64_t numSamples, int64_t startSample) override
    {
        PitchProcessor::processSubBlock (buffer, numSamples, startSample);
        auto& synth = dynamic_cast<PitchDSPKernel&> (getKernel()).getMidiVoices().getSynth();
        for (int v = 0; v < PitchPolySynth::voiceCount; ++v)
        {
            const auto& voice = synth.getVoice (v);
            for (int i = 0; i < (int) numSamples; ++i)
            {
                const int64_t t = blockPosition + startSample + i;
                auto& note = sounding[(size_t) v];
                const bool triggered = voice.getTrigger()[i] > 0.0f;
                if (open[(size_t) v] && (triggered || voice.getGate()[i] == 0.0f))
                {
                    note.length = t - note.start;
                    played.push_back (note);
                    open[(size_t) v] = false;
                }
                if (triggered)
                {
                    note = { t, 0, (int) std::lround (voice.getPitch()[i]) };
                    open[(size_t) v] = true;
                }
            }
        }
    }

    int64_t blockPosition = 0;
    std::array<bool, PitchPolySynth::voiceCount> open {};
    std::array<PlayedNote, PitchPolySynth::voiceCount> sounding {};
    std::vector<PlayedNote> played;
};

/** Plays C4 and G4, held from the block that starts at pressed (the settings glide into
    place before), through the arpeggiator ("Up") and returns every note the MIDI voices
    played to its end, with the sample where held notes act after being pressed. */
std::pair<std::vector<PlayedNote>, int64_t> playArpeggio (bool realTime, bool poly, int blockSize, const Rate& stepRate,
                                                          float gatePercent, int64_t pressed, int64_t total)
{
    ObservedProcessor processor;
    auto& kernel = dynamic_cast<PitchDSPKernel&> (processor.getKernel());
    auto set = [&] (int index, float value) { kernel.setParameterValue (index, value, 0); };
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    set (PitchSlots::index (PitchSlot::RealTime), realTime ? 1.0f : 0.0f);
    set (PitchSlots::index (PitchSlot::ArpState), 1.0f);
    set (PitchSlots::index (PitchSlot::ArpSyncMode), stepRate.syncMode);
    set (PitchSlots::index (PitchSlot::ArpSyncRate), stepRate.syncRateIndex);
    set (PitchSlots::index (PitchSlot::ArpFreeRate), stepRate.freeMs);
    set (PitchSlots::index (PitchSlot::ArpPlayMode), 1.0f); // "Up"
    set (PitchSlots::index (PitchSlot::ArpGate), gatePercent);
    set (PitchSlots::index (PitchSlot::MidiPolyMode), poly ? 1.0f : 0.0f);

    juce::AudioBuffer<float> buffer (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    for (int64_t position = 0; position < total; position += blockSize)
    {
        buffer.clear();
        midi.clear();
        if (position == pressed)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 0);
        }
        processor.blockPosition = position;
        processor.processBlock (buffer, midi);
    }

    // In real-time mode MIDI acts at once; outside it, as late as the voices read their input.
    const int64_t acts = pressed + kernel.getShifter().readDelay();
    auto played = std::move (processor.played);
    std::sort (played.begin(), played.end(), [] (const PlayedNote& a, const PlayedNote& b) { return a.start < b.start; });
    return { played, acts };
}
} // namespace

TEST (ArpeggiatorTiming, EveryNoteLandsOnItsStepAndLastsItsGate)
{
    const Rate rates[] = { { "1/16", 1.0f, 3.0f, 1.0 / 16.0, 250.0f },
                           { "1/32", 1.0f, 1.0f, 1.0 / 32.0, 250.0f },
                           { "1/64", 1.0f, 0.0f, 1.0 / 64.0, 250.0f },
                           { "free 20 ms", 0.0f, 3.0f, 0.0, 20.0f } };

    // In poly mode the notes take turns on several voices; in mono one voice plays them
    // all, several to a block at the shorter steps.
    for (bool realTime : { true, false })
        for (bool poly : { true, false })
            for (int blockSize : { 64, 256, 512, 1024, 4096 })
                for (const auto& stepRate : rates)
                    for (float gatePercent : { 50.0f, 100.0f })
                    {
                        const int step = stepRate.stepSamples();
                        const auto gateLength = (int64_t) std::ceil ((double) step * gatePercent / 100.0);
                        auto wholeBlocks = [blockSize] (int64_t samples) { return (samples + blockSize - 1) / blockSize * blockSize; };
                        const int64_t pressed = wholeBlocks ((int64_t) (0.1 * rate));
                        const int64_t total = pressed + wholeBlocks (std::max<int64_t> (8 * (int64_t) step, 3 * blockSize) + 4096);

                        // Start, gate length and note of every step whose gate closes before the end.
                        std::vector<std::tuple<int64_t, int64_t, int>> expected, actual;
                        const auto [played, acts] = playArpeggio (realTime, poly, blockSize, stepRate, gatePercent, pressed, total);
                        for (int64_t k = 0; acts + k * step + gateLength < total; ++k)
                            expected.emplace_back (acts + k * step, gateLength, k % 2 == 0 ? 60 : 67);
                        for (const auto& note : played)
                            actual.emplace_back (note.start, note.length, note.pitch);

                        EXPECT_EQ (actual, expected) << (realTime ? "real-time" : "not real-time") << ", " << (poly ? "poly" : "mono")
                                                     << ", blocks of " << blockSize << ", " << stepRate.name << ", gate "
                                                     << gatePercent << " %";
                    }
}
