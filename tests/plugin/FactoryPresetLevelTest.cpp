// SPDX-License-Identifier: GPL-3.0-or-later
// Fences factory presets that come out much hotter than the voice that goes in: a producer
// inserting one expects the Main Output to peak near the input's own peak.
//
// With DK_PRINT_PRESET_PEAKS=1 in the environment the test prints each preset's peak against
// the input's (in dB) and its OutputGain, the figures its gain in the factory table is set from.
#include "core/params/PitchSlots.h"
#include "core/processor/PitchProcessor.h"
#include "presets/Preset.h"
#include "support/PresetBatches.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr int blockSize = 512;
// The chords file's last note ends at 4.78 s; the voices' loudest passages come before.
constexpr double renderSeconds = 5.0;
// Any fixed value: the presets with random motion then play the same on every run.
constexpr uint32_t seed = 20261215u;
constexpr double tempo = 100.0; // the chords file's and the bundled voice's tempo

juce::File sourceFolder()
{
    // DK_TEST_DATA is <source>/tests/data.
    return juce::File (juce::SystemStats::getEnvironmentVariable ("DK_TEST_DATA", {})).getParentDirectory().getParentDirectory();
}

struct Voice
{
    juce::String name;
    double sampleRate = 0.0;
    std::vector<float> samples;
};

Voice readVoice (const juce::String& relativePath)
{
    Voice voice { relativePath, 0.0, {} };
    // JUCE's WAV reader dereferences the stream it is given, so a missing file must stop here.
    auto stream = sourceFolder().getChildFile (relativePath).createInputStream();
    if (stream == nullptr)
        return voice;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        return voice;
    voice.sampleRate = reader->sampleRate;
    const auto length = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) (reader->sampleRate * renderSeconds));
    juce::AudioBuffer<float> buffer (1, length);
    reader->read (&buffer, 0, length, 0, true, false);
    voice.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
    return voice;
}

/** The chords file's events at the voice's sample rate. */
juce::MidiBuffer readChords (double sampleRate)
{
    juce::MidiBuffer midi;
    juce::FileInputStream stream (sourceFolder().getChildFile ("resources/midi/chords-100bpm.mid"));
    juce::MidiFile file;
    if (! stream.openedOk() || ! file.readFrom (stream))
        return midi;
    file.convertTimestampTicksToSeconds();
    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* holder : *file.getTrack (t))
            if (! holder->message.isMetaEvent())
                midi.addEvent (holder->message, (int) std::lround (holder->message.getTimeStamp() * sampleRate));
    return midi;
}

/** A host playing from the start at the voice's tempo, so tempo-synced motion runs. */
struct PlayingHost : public juce::AudioPlayHead
{
    double sampleRate = 44100.0;
    juce::int64 sample = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const double seconds = (double) sample / sampleRate, beats = seconds * tempo / 60.0;
        info.setIsPlaying (true);
        info.setBpm (tempo);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setTimeInSamples (sample);
        info.setTimeInSeconds (seconds);
        info.setPpqPosition (beats);
        info.setPpqPositionOfLastBarStart (std::floor (beats / 4.0) * 4.0);
        return info;
    }
};

double peakOf (const float* samples, size_t n)
{
    float peak = 0.0f;
    for (size_t i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return (double) peak;
}

/** The Main Output's peak over both channels, the voice on both inputs. */
double renderMainOutputPeak (PitchProcessor& processor, const Voice& voice, const juce::MidiBuffer& allMidi)
{
    PlayingHost host;
    host.sampleRate = voice.sampleRate;
    processor.setPlayHead (&host);
    processor.setRateAndBufferSizeDetails (voice.sampleRate, blockSize);
    processor.prepareToPlay (voice.sampleRate, blockSize);

    const int mainChannels = processor.getBus (false, 0)->getNumberOfChannels();
    juce::AudioBuffer<float> buffer (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    double peak = 0.0;
    for (size_t pos = 0; pos < voice.samples.size(); pos += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, voice.samples.size() - pos);
        host.sample = (juce::int64) pos;
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        for (int c = 0; c < processor.getMainBusNumInputChannels(); ++c)
            buffer.copyFrom (c, 0, voice.samples.data() + pos, n);
        midi.clear();
        midi.addEvents (allMidi, (int) pos, n, -(int) pos);
        processor.processBlock (buffer, midi);
        for (int c = 0; c < mainChannels; ++c)
            peak = std::max (peak, peakOf (buffer.getReadPointer (c), (size_t) n));
    }
    processor.setPlayHead (nullptr);
    processor.releaseResources();
    return peak;
}

/** Presets filed under MIDI or MPE play MIDI voices: they are played the chords. */
bool playsMidiVoices (const Preset& preset)
{
    const auto& c = preset.categories;
    return std::find (c.begin(), c.end(), "midi") != c.end() || std::find (c.begin(), c.end(), "mpe") != c.end();
}

struct FactoryPreset
{
    juce::String name;
    bool midi = false;
};

std::vector<FactoryPreset> factoryPresets()
{
    PitchProcessor processor;
    auto& manager = processor.getPresetManager();
    std::vector<FactoryPreset> list;
    const juce::ScopedLock sl (manager.presetLock);
    for (const auto& p : manager.presets)
        if (p->source == PresetSource::Archive)
            list.push_back ({ p->name, playsMidiVoices (*p) });
    return list;
}

double decibels (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-9)); }

struct FactoryLevelTest : public ::testing::Test
{
    ScratchProductFolders folders;
};
} // namespace

TEST_F (FactoryLevelTest, NoPresetPeaksMoreThanOneDecibelAboveTheVoice)
{
    // The bundled voice and a sampled "ooh" melody from D2 to A5, at their own rates.
    const std::vector<Voice> voices { readVoice ("resources/voice/voice-sample.wav"), readVoice ("tests/data/voices/oohs-in-tune.wav") };
    for (const auto& voice : voices)
        ASSERT_GT (voice.samples.size(), (size_t) voice.sampleRate) << voice.name << " could not be read";

    const auto presets = factoryPresets();
    ASSERT_FALSE (presets.empty());
    const bool print = juce::SystemStats::getEnvironmentVariable ("DK_PRINT_PRESET_PEAKS", {}).isNotEmpty();

    for (const auto& voice : voices)
    {
        const double inputPeak = peakOf (voice.samples.data(), voice.samples.size());
        const auto chords = readChords (voice.sampleRate);
        ASSERT_FALSE (chords.isEmpty()) << "the chords file could not be read";

        std::vector<double> peaks (presets.size(), 0.0);
        std::vector<float> gains (presets.size(), 0.0f);
        ASSERT_NO_FATAL_FAILURE (dktest::renderInBatches (
            presets.size(),
            [&] (size_t i, PitchProcessor& processor) {
                ASSERT_TRUE (processor.getPresetManager().selectPresetByName (presets[i].name, true)) << presets[i].name;
                processor.getKernel().seedRandomSources (seed);
                gains[i] = processor.getKernel().getParameterValue (PitchSlots::index (PitchSlot::OutputGain));
            },
            [&] (size_t i, PitchProcessor& processor) {
                peaks[i] = renderMainOutputPeak (processor, voice, presets[i].midi ? chords : juce::MidiBuffer());
            }));

        for (size_t i = 0; i < presets.size(); ++i)
        {
            const double above = decibels (peaks[i]) - decibels (inputPeak);
            if (print)
                std::printf ("preset-peak\t%s\t%s\t%+.2f dB\tOutputGain %+.1f\n", voice.name.toRawUTF8(), presets[i].name.toRawUTF8(),
                             above, (double) gains[i]);
            EXPECT_LE (above, 1.0) << presets[i].name << " on " << voice.name << " peaks " << above << " dB above the input's peak";
            EXPECT_GT (above, -20.0) << presets[i].name << " on " << voice.name << " is nearly silent";
        }
    }
}
