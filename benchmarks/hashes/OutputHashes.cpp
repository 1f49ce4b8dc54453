// SPDX-License-Identifier: GPL-3.0-or-later
// dk-output-hashes: renders a few patches through the whole processor, as a host runs it,
// at many block sizes and both latency modes, and prints one hash per render over every
// sample of every output bus. Two builds whose lines agree produce the same output to the
// bit; run it before and after a change that should not alter the sound and compare:
//
//   build/benchmarks/dk-output-hashes > before.txt   (on the old build)
//   build/benchmarks/dk-output-hashes > after.txt && diff before.txt after.txt
//
// Each line: patch, RealTime, rate, the block the host announces, the blocks it sends, hash.
#include "core/params/PitchSlots.h"
#include "core/processor/PitchProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Setting
{
    PitchSlot slot;
    float value;
};

struct Patch
{
    const char* name;
    std::vector<Setting> settings;
    bool midi; // held notes, note changes and a bend through the render
};

const std::vector<Patch>& patches()
{
    static const std::vector<Patch> list {
        { "default", {}, false },
        { "harmonies",
          { { PitchSlot::Voice2State, 1 }, { PitchSlot::Voice3State, 1 }, { PitchSlot::Voice4State, 1 }, { PitchSlot::Voice1Pitch, -5 }, { PitchSlot::Voice2Pitch, 3 }, { PitchSlot::Voice3Pitch, 7 }, { PitchSlot::Voice4Pitch, 12 }, { PitchSlot::Voice2Delay, 30 }, { PitchSlot::Voice3Stereo, 60 }, { PitchSlot::Voice4Formant, 3 }, { PitchSlot::TuneCorrection, 31 }, { PitchSlot::Scale, 1 } },
          false },
        { "midi",
          { { PitchSlot::Voice2State, 1 }, { PitchSlot::Voice2Pitch, 7 }, { PitchSlot::Lfo1State, 1 }, { PitchSlot::Lfo1Amount1, 50 }, { PitchSlot::Lfo1Destination1, 3 }, { PitchSlot::Lfo2State, 1 }, { PitchSlot::Lfo2Amount1, 30 }, { PitchSlot::Lfo2Destination1, 5 }, { PitchSlot::SequencerState, 1 }, { PitchSlot::SequencerAmount1, 40 }, { PitchSlot::SequencerDestination1, 4 }, { PitchSlot::EnvelopeState, 1 }, { PitchSlot::EnvelopeAmount1, 50 }, { PitchSlot::EnvelopeDestination1, 2 }, { PitchSlot::MidiDelay, 20 }, { PitchSlot::MidiStereo, 40 } },
          true },
        { "arpeggio", { { PitchSlot::ArpState, 1 }, { PitchSlot::ArpSyncMode, 0 }, { PitchSlot::ArpFreeRate, 120 } }, true },
    };
    return list;
}

/** The events of the MIDI patches, at absolute samples: a chord, changes, a bend. */
std::vector<std::pair<int64_t, juce::MidiMessage>> midiEvents (double rate)
{
    const auto at = [rate] (double seconds) { return (int64_t) (seconds * rate); };
    std::vector<std::pair<int64_t, juce::MidiMessage>> events;
    for (int k = 0; k < 6; ++k)
        events.push_back ({ at (0.25) + 7 * k, juce::MidiMessage::noteOn (1, 52 + 3 * k, (juce::uint8) (60 + 8 * k)) });
    events.push_back ({ at (0.9), juce::MidiMessage::pitchWheel (1, 12000) });
    events.push_back ({ at (1.1), juce::MidiMessage::noteOff (1, 55) });
    events.push_back ({ at (1.3), juce::MidiMessage::noteOn (1, 71, (juce::uint8) 90) });
    events.push_back ({ at (1.6), juce::MidiMessage::controllerEvent (1, 1, 100) });
    for (int k = 0; k < 6; ++k)
        events.push_back ({ at (2.2) + 3 * k, juce::MidiMessage::noteOff (1, 52 + 3 * k) });
    events.push_back ({ at (2.5), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    events.push_back ({ at (3.2), juce::MidiMessage::noteOff (1, 60) });
    return events;
}

uint64_t fnv (uint64_t h, const float* samples, int n)
{
    for (int i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, &samples[i], sizeof bits);
        h = (h ^ bits) * 0x100000001b3ull;
    }
    return h;
}

uint64_t render (const Patch& patch, bool realTime, double rate, int announced, int block, const std::vector<float>& input, double seconds,
                 std::vector<float>* kept)
{
    auto processor = std::make_unique<PitchProcessor>();
    auto& kernel = processor->getKernel();
    kernel.seedRandomSources (1);
    processor->setRateAndBufferSizeDetails (rate, announced);
    processor->prepareToPlay (rate, announced);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::RealTime), realTime ? 1.0f : 0.0f, 0);
    for (const auto& s : patch.settings)
        kernel.setParameterValue (PitchSlots::index (s.slot), s.value, 0);

    const auto events = patch.midi ? midiEvents (rate) : std::vector<std::pair<int64_t, juce::MidiMessage>> {};
    juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    const auto total = (int64_t) (seconds * rate);
    uint64_t h = 0xcbf29ce484222325ull;
    size_t next = 0;
    for (int64_t pos = 0; pos < total; pos += block)
    {
        // A host automates a voice at a block's start.
        if (pos <= (int64_t) (1.7 * rate) && (int64_t) (1.7 * rate) < pos + block)
            kernel.setParameterValue (PitchSlots::index (PitchSlot::Voice1Pitch), 4.0f, kernel.controlBlock.load());
        buffer.clear();
        for (int c = 0; c < processor->getTotalNumInputChannels(); ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, input[(size_t) ((pos + i) % (int64_t) input.size())]);
        midi.clear();
        while (next < events.size() && events[next].first < pos + block)
        {
            midi.addEvent (events[next].second, (int) (events[next].first - pos));
            ++next;
        }
        processor->processBlock (buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            h = fnv (h, buffer.getReadPointer (c), block);
            if (kept != nullptr)
                kept->insert (kept->end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + block);
        }
    }
    return h;
}

std::vector<float> readVoice (const char* path)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> data (1, (int) reader->lengthInSamples);
    reader->read (&data, 0, (int) reader->lengthInSamples, 0, true, false);
    return { data.getReadPointer (0), data.getReadPointer (0) + data.getNumSamples() };
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const char* path = argc > 1 ? argv[1] : "resources/voice/voice-sample.wav";
    const auto input = readVoice (path);
    if (input.empty())
    {
        std::fprintf (stderr, "dk-output-hashes: cannot read %s (run from the repository's root, or name the voice file)\n", path);
        return 2;
    }
    // The announced block and the blocks sent: each size alone, then hosts that send more,
    // or less, than they announced.
    const std::vector<std::pair<int, int>> blocks { { 1, 1 }, { 37, 37 }, { 64, 64 }, { 128, 128 }, { 256, 256 }, { 512, 512 }, { 1000, 1000 }, { 1024, 1024 }, { 4096, 4096 }, { 8192, 8192 }, { 64, 1024 }, { 512, 8192 }, { 8192, 64 } };
    // A change meant to move only the last bits (a sum taken in another order) is checked by
    // keeping one build's renders (DK_HASH_KEEP=dir) and reading another's against them
    // (DK_HASH_AGAINST=dir): the largest difference is printed beside each 64-sample block's hash.
    // The other block sizes need no copy of their own: their hashes must equal that one's.
    const char* keepDir = std::getenv ("DK_HASH_KEEP");
    const char* againstDir = std::getenv ("DK_HASH_AGAINST");
    for (double rate : { 48000.0, 96000.0 })
        for (const auto& patch : patches())
            for (bool realTime : { false, true })
                for (const auto& [announced, block] : blocks)
                {
                    std::vector<float> samples;
                    const bool keep = (keepDir != nullptr || againstDir != nullptr) && announced == 64 && block == 64;
                    const auto h = render (patch, realTime, rate, announced, block, input, 3.5, keep ? &samples : nullptr);
                    std::printf ("%-10s realtime %d  %6.0f Hz  announced %5d  blocks %5d  %016" PRIx64, patch.name, realTime ? 1 : 0, rate,
                                 announced, block, h);
                    const auto name = juce::String (patch.name) + "-" + juce::String ((int) realTime) + "-" + juce::String ((int) rate) + "-"
                                      + juce::String (announced) + "-" + juce::String (block) + ".f32";
                    if (keep && keepDir != nullptr)
                        juce::File (keepDir).getChildFile (name).replaceWithData (samples.data(), samples.size() * sizeof (float));
                    if (keep && againstDir != nullptr)
                    {
                        juce::MemoryBlock before;
                        if (! juce::File (againstDir).getChildFile (name).loadFileAsData (before) || before.getSize() != samples.size() * sizeof (float))
                            std::printf ("  (no matching render kept)");
                        else
                        {
                            const auto* old = static_cast<const float*> (before.getData());
                            double largest = 0.0;
                            for (size_t i = 0; i < samples.size(); ++i)
                                largest = std::max (largest, (double) std::abs (samples[i] - old[i]));
                            std::printf ("  largest difference %s", largest > 0.0 ? juce::String (20.0 * std::log10 (largest), 1).toRawUTF8() : "none");
                        }
                    }
                    std::printf ("\n");
                    std::fflush (stdout);
                }
    return 0;
}
