// SPDX-License-Identifier: GPL-3.0-or-later
// Fences factory presets that come out much hotter than the voice that goes in: a producer
// inserting one expects the Main Output to peak near the input's own peak.
//
// With DK_PRINT_PRESET_PEAKS=1 in the environment the test prints each preset's peak against
// the input's (in dB) and its OutputGain, the figures its gain in the factory table is set from.
#include "core/params/PitchSlots.h"
#include "core/processor/PitchProcessor.h"
#include "presets/Preset.h"
#include "support/FactoryPresets.h"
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

struct Voice
{
    juce::String name;
    dktest::Recording recording;
};

Voice readVoice (const juce::String& relativePath)
{
    return { relativePath, dktest::readSourceWav (relativePath, renderSeconds) };
}

/** The chords file's events at the voice's sample rate. */
juce::MidiBuffer readChords (double sampleRate)
{
    juce::MidiBuffer midi;
    juce::FileInputStream stream (dktest::sourceFolder().getChildFile ("resources/midi/chords-100bpm.mid"));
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

double peakOf (const float* samples, size_t n)
{
    float peak = 0.0f;
    for (size_t i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return (double) peak;
}

/** The Main Output's peak over both channels, the voice on both inputs. */
double renderMainOutputPeak (PitchProcessor& processor, const dktest::Recording& voice, const juce::MidiBuffer& midi)
{
    const auto out = dktest::renderMainOutput (processor, voice.samples, voice.sampleRate, blockSize, tempo, midi);
    processor.releaseResources();
    double peak = 0.0;
    for (const auto& channel : out)
        peak = std::max (peak, peakOf (channel.data(), channel.size()));
    return peak;
}

/** Presets filed under MIDI or MPE play MIDI voices: they are played the chords. */
bool playsMidiVoices (const Preset& preset)
{
    return dktest::hasCategory (preset, "midi") || dktest::hasCategory (preset, "mpe");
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
        ASSERT_GT (voice.recording.samples.size(), (size_t) voice.recording.sampleRate) << voice.name << " could not be read";

    const auto presets = dktest::listFactoryPresets (playsMidiVoices);
    ASSERT_FALSE (presets.empty());
    const bool print = juce::SystemStats::getEnvironmentVariable ("DK_PRINT_PRESET_PEAKS", {}).isNotEmpty();

    for (const auto& voice : voices)
    {
        const double inputPeak = peakOf (voice.recording.samples.data(), voice.recording.samples.size());
        const auto chords = readChords (voice.recording.sampleRate);
        ASSERT_FALSE (chords.isEmpty()) << "the chords file could not be read";

        std::vector<double> peaks (presets.size(), 0.0);
        std::vector<float> gains (presets.size(), 0.0f);
        ASSERT_NO_FATAL_FAILURE (dktest::renderInBatches (
            presets.size(),
            [&] (size_t i, PitchProcessor& processor) {
                ASSERT_TRUE (processor.getPresetManager().selectPresetByName (presets[i].first, true)) << presets[i].first;
                processor.getKernel().seedRandomSources (seed);
                gains[i] = processor.getKernel().getParameterValue (PitchSlots::index (PitchSlot::OutputGain));
            },
            [&] (size_t i, PitchProcessor& processor) {
                peaks[i] = renderMainOutputPeak (processor, voice.recording, presets[i].second ? chords : juce::MidiBuffer());
            }));

        for (size_t i = 0; i < presets.size(); ++i)
        {
            const double above = decibels (peaks[i]) - decibels (inputPeak);
            if (print)
                std::printf ("preset-peak\t%s\t%s\t%+.2f dB\tOutputGain %+.1f\n", voice.name.toRawUTF8(), presets[i].first.toRawUTF8(),
                             above, (double) gains[i]);
            EXPECT_LE (above, 1.0) << presets[i].first << " on " << voice.name << " peaks " << above << " dB above the input's peak";
            EXPECT_GT (above, -20.0) << presets[i].first << " on " << voice.name << " is nearly silent";
        }
    }
}
