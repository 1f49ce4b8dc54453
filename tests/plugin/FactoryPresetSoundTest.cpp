// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a factory library whose presets change when loaded or sound alike on the bundled voice.
#include "core/processor/PitchProcessor.h"
#include "dsp/RealFFT.h"
#include "presets/FactoryArchive.h"
#include "presets/PresetParser.h"
#include "support/FactoryPresets.h"
#include "support/PresetBatches.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

/** The bundled voice: an A-minor phrase sung on "ooh" (about six seconds, at sampleRate). */
std::vector<float> loadVoice()
{
    return dktest::readSourceWav ("resources/voice/voice-sample.wav", 6.0).samples;
}

enum class Playing
{
    voiceOnly,
    notes,
    mpe
};

/** What the preset is played with: MPE presets get per-note pressure, slide and bend on their own
    channels, MIDI presets two held chords, everything else the voice alone. */
Playing playingFor (const Preset& preset)
{
    if (dktest::hasCategory (preset, "mpe"))
        return Playing::mpe;
    if (dktest::hasCategory (preset, "midi"))
        return Playing::notes;
    return Playing::voiceOnly;
}

/** Notes for the preset; without expression, MPE notes keep their channels but send no pressure,
    slide or bend. */
juce::MidiBuffer midiFor (Playing playing, size_t length, bool expression = true)
{
    juce::MidiBuffer midi;
    if (playing == Playing::voiceOnly)
        return midi;

    const auto at = [] (double seconds) { return (int) (seconds * sampleRate); };
    const double half = (double) length / sampleRate / 2.0;
    const std::array<std::array<int, 3>, 2> chords { { { 57, 60, 64 }, { 53, 57, 62 } } };
    for (int c = 0; c < 2; ++c)
    {
        // Chords come in once the voice has started, as a player joining the singer would.
        const double start = c * half + 0.25, end = (c + 1) * half - 0.05;
        for (int n = 0; n < 3; ++n)
        {
            // MPE gives each note a channel of its own (2-4); plain MIDI plays on channel 1.
            const int channel = playing == Playing::mpe ? 2 + n : 1;
            const int note = chords[(size_t) c][(size_t) n];
            if (playing == Playing::mpe)
            {
                midi.addEvent (juce::MidiMessage::controllerEvent (channel, 74, 20), at (start));
                midi.addEvent (juce::MidiMessage::channelPressureChange (channel, 0), at (start));
            }
            midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (c == 0 ? 110 : 60)), at (start) + n);
            midi.addEvent (juce::MidiMessage::noteOff (channel, note), at (end));

            if (playing != Playing::mpe || ! expression)
                continue;
            // Pressure swells and falls, slide rises, and the top note bends up a semitone.
            for (double t = start + 0.02; t < end; t += 0.02)
            {
                const double phase = (t - start) / (end - start);
                const auto pressure = (int) (127.0 * std::sin (phase * juce::MathConstants<double>::pi));
                midi.addEvent (juce::MidiMessage::channelPressureChange (channel, pressure), at (t));
                midi.addEvent (juce::MidiMessage::controllerEvent (channel, 74, 20 + (int) (100.0 * phase)), at (t));
                if (n == 2)
                    midi.addEvent (juce::MidiMessage::pitchWheel (channel, 8192 + (int) (8192.0 / 48.0 * phase)), at (t));
            }
        }
    }
    return midi;
}

/** Runs the processor over the voice (on both input channels) and returns the main output. */
std::array<std::vector<float>, 2> render (PitchProcessor& processor, const std::vector<float>& voice, const juce::MidiBuffer& midi)
{
    return dktest::renderMainOutput (processor, voice, sampleRate, blockSize, 120.0, midi);
}

/** Third-octave bands from 50 Hz to 16 kHz, centred on 1 kHz. */
constexpr int numBands = 26;

double bandCentre (int band) { return 1000.0 * std::pow (2.0, (band - 13) / 3.0); }

/** Band levels in dB of a whole signal (Hann frames of 4096, half overlapping), with a floor far
    below anything audible so that two silent bands count as equal. */
std::array<double, numBands> bandLevels (const std::vector<float>& signal)
{
    constexpr int frame = 4096;
    RealFFT fft;
    fft.prepare (frame);
    std::vector<double> power (frame / 2 + 1, 0.0);
    std::vector<float> data (frame);
    for (size_t start = 0; start + frame <= signal.size(); start += frame / 2)
    {
        for (int i = 0; i < frame; ++i)
            data[(size_t) i] = signal[start + (size_t) i] * (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / frame));
        fft.forward (frame, data.data());
        power[0] += (double) data[0] * data[0];
        power[frame / 2] += (double) data[frame / 2] * data[frame / 2];
        for (int k = 1; k < frame / 2; ++k)
            power[(size_t) k] += (double) data[(size_t) k] * data[(size_t) k] + (double) data[(size_t) (frame - k)] * data[(size_t) (frame - k)];
    }

    std::array<double, numBands> levels {};
    const double binWidth = sampleRate / frame;
    for (int b = 0; b < numBands; ++b)
    {
        const double low = bandCentre (b) * std::pow (2.0, -1.0 / 6.0), high = bandCentre (b) * std::pow (2.0, 1.0 / 6.0);
        double sum = 0.0;
        for (size_t k = 1; k < power.size(); ++k)
            if (k * binWidth >= low && k * binWidth < high)
                sum += power[k];
        levels[(size_t) b] = 10.0 * std::log10 (sum / (double) signal.size() + 1.0e-9);
    }
    return levels;
}

struct Rendition
{
    juce::String name;
    std::array<std::array<double, numBands>, 2> levels; // per output channel
};

/** The largest band difference between two renditions, over both channels. */
double largestDifference (const Rendition& a, const Rendition& b)
{
    double largest = 0.0;
    for (size_t c = 0; c < 2; ++c)
        for (size_t band = 0; band < (size_t) numBands; ++band)
            largest = std::max (largest, std::abs (a.levels[c][band] - b.levels[c][band]));
    return largest;
}

struct FactorySoundTest : public ::testing::Test
{
    ScratchProductFolders folders;
};

/** The value text of every key a preset file names, read the way a saved preset reads. */
std::map<juce::String, juce::String> keyedValues (const juce::XmlElement& plist)
{
    std::map<juce::String, juce::String> values;
    auto* dict = plist.getFirstChildElement();
    juce::String key;
    for (auto* e = dict != nullptr ? dict->getFirstChildElement() : nullptr; e != nullptr; e = e->getNextElement())
    {
        if (e->hasTagName ("key"))
            key = e->getAllSubText();
        else if ((e->hasTagName ("real") || e->hasTagName ("string")) && key != "Categories")
            values[key] = e->getAllSubText();
    }
    return values;
}

/** A preset saved right after loading must give back every value the preset file names. */
void expectLoadedAsWritten (PitchProcessor& processor, const juce::String& name)
{
    auto& manager = processor.getPresetManager();
    Preset* preset = nullptr;
    {
        const juce::ScopedLock sl (manager.presetLock);
        preset = manager.currentPreset;
    }
    ASSERT_NE (preset, nullptr);
    ASSERT_EQ (preset->name, name);

    PresetParser parser;
    std::unique_ptr<juce::XmlElement> saved (parser.createPresetXml (processor.copyCurrentState(), processor.getParameterList(),
                                                                     preset->categories));
    const auto archive = getFactoryArchive();
    juce::MemoryInputStream stream (archive.data, archive.size, false);
    juce::ZipFile zip (stream);
    std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (preset->archiveIndex));
    ASSERT_NE (entry, nullptr) << name;
    const auto written = juce::parseXML (entry->readEntireStreamAsString());
    ASSERT_NE (written, nullptr) << name;

    const auto savedValues = keyedValues (*saved);
    for (const auto& [key, text] : keyedValues (*written))
    {
        ASSERT_EQ (savedValues.count (key), 1u) << name << ": unknown key " << key;
        const auto again = savedValues.at (key);
        if (! text.containsOnly ("0123456789.-+e"))
        {
            EXPECT_EQ (again, text) << name << ": " << key;
        }
        else if (again != text)
        {
            EXPECT_NEAR (again.getDoubleValue(), text.getDoubleValue(), 1.0e-4 * std::max (1.0, std::abs (text.getDoubleValue())))
                << name << ": " << key << " written " << text << ", loaded " << again;
        }
    }
}
} // namespace

TEST_F (FactorySoundTest, EveryPresetLoadsAsWrittenAndSoundsUnlikeEveryOther)
{
    const auto voice = loadVoice();
    ASSERT_GT (voice.size(), (size_t) sampleRate) << "the bundled voice could not be read";

    const auto presets = dktest::listFactoryPresets (playingFor);
    ASSERT_FALSE (presets.empty());

    std::vector<Rendition> renditions (presets.size());
    ASSERT_NO_FATAL_FAILURE (dktest::renderInBatches (
        presets.size(),
        [&] (size_t i, PitchProcessor& processor) {
            auto& manager = processor.getPresetManager();
            const auto& name = presets[i].first;
            ASSERT_TRUE (manager.selectPresetByName (name, true)) << name;
            EXPECT_FALSE (manager.presetModified.load()) << name;

            expectLoadedAsWritten (processor, name);
            renditions[i].name = name;
        },
        [&] (size_t i, PitchProcessor& processor) {
            const auto out = render (processor, voice, midiFor (presets[i].second, voice.size()));
            for (size_t c = 0; c < 2; ++c)
                renditions[i].levels[c] = bandLevels (out[c]);
        },
        [&] (size_t i, PitchProcessor& processor) {
            EXPECT_FALSE (processor.getPresetManager().presetModified.load()) << presets[i].first << " changed while playing";
        }));

    // No two presets may give the voice band levels that all lie within 1 dB of each other.
    for (size_t a = 0; a < renditions.size(); ++a)
        for (size_t b = a + 1; b < renditions.size(); ++b)
            EXPECT_GE (largestDifference (renditions[a], renditions[b]), 1.0)
                << renditions[a].name << " and " << renditions[b].name << " sound alike";

    // A preset that renders silence would pass the comparison while doing nothing useful.
    for (const auto& r : renditions)
        EXPECT_GT (std::max (*std::max_element (r.levels[0].begin(), r.levels[0].end()),
                             *std::max_element (r.levels[1].begin(), r.levels[1].end())),
                   -40.0)
            << r.name << " is silent";
}

TEST_F (FactorySoundTest, PressureDrivenPresetsAnswerExpression)
{
    const auto voice = loadVoice();
    ASSERT_GT (voice.size(), (size_t) sampleRate) << "the bundled voice could not be read";

    const auto presets = dktest::listFactoryPresets (playingFor);
    int checked = 0;
    for (const auto& [name, playing] : presets)
    {
        if (playing != Playing::mpe)
            continue;
        Rendition with, without;
        for (const bool expression : { true, false })
        {
            PitchProcessor processor;
            ASSERT_TRUE (processor.getPresetManager().selectPresetByName (name, true)) << name;
            const auto out = render (processor, voice, midiFor (playing, voice.size(), expression));
            auto& rendition = expression ? with : without;
            for (size_t c = 0; c < 2; ++c)
                rendition.levels[c] = bandLevels (out[c]);
        }
        EXPECT_GE (largestDifference (with, without), 1.0) << name << " ignores pressure, slide and bend";
        ++checked;
    }
    EXPECT_GT (checked, 0);
}
