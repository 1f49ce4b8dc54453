// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the factory presets' tests share: the source tree's recordings, the list of factory
// presets, and a render of the processor's main output as a playing host drives it.

#include "core/processor/PitchProcessor.h"
#include "presets/Preset.h"
#include "support/ProcessorRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace dktest
{
/** The source tree (DK_TEST_DATA is <source>/tests/data). */
inline juce::File sourceFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("DK_TEST_DATA", {})).getParentDirectory().getParentDirectory();
}

struct Recording
{
    double sampleRate = 0.0;
    std::vector<float> samples;
};

/** The first channel of a WAV file under the source tree, at most maxSeconds of it; empty
    when it cannot be read. */
inline Recording readSourceWav (const juce::String& relativePath, double maxSeconds)
{
    Recording recording;
    // JUCE's WAV reader dereferences the stream it is given, so a missing file must stop here.
    auto stream = sourceFolder().getChildFile (relativePath).createInputStream();
    if (stream == nullptr)
        return recording;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        return recording;
    recording.sampleRate = reader->sampleRate;
    const auto length = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) (reader->sampleRate * maxSeconds));
    juce::AudioBuffer<float> buffer (1, length);
    reader->read (&buffer, 0, length, 0, true, false);
    recording.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
    return recording;
}

inline bool hasCategory (const Preset& preset, const char* category)
{
    const auto& c = preset.categories;
    return std::find (c.begin(), c.end(), category) != c.end();
}

/** The factory presets' names as a fresh processor lists them, each with what
    classify (preset) says of it. */
template <typename Classify>
auto listFactoryPresets (Classify&& classify)
{
    PitchProcessor processor;
    auto& manager = processor.getPresetManager();
    std::vector<std::pair<juce::String, decltype (classify (std::declval<const Preset&>()))>> list;
    const juce::ScopedLock sl (manager.presetLock);
    for (const auto& p : manager.presets)
        if (p->source == PresetSource::Archive)
            list.emplace_back (p->name, classify (*p));
    return list;
}

/** The events of a MIDI buffer, in its order. */
inline std::vector<TimedMidi> timedMidi (const juce::MidiBuffer& midi)
{
    std::vector<TimedMidi> events;
    for (const auto metadata : midi)
        events.push_back ({ (size_t) std::max (0, metadata.samplePosition), metadata.getMessage() });
    return events;
}

/** The main output's two channels over the voice (on both inputs), in blocks, with a host
    playing at tempo from the start so that tempo-synced motion runs. */
inline std::array<std::vector<float>, 2> renderMainOutput (PitchProcessor& processor, const std::vector<float>& voice, double sampleRate,
                                                           int blockSize, double tempo, const juce::MidiBuffer& midi)
{
    auto run = runProcessor (processor, voice, sampleRate, blockSize, {}, timedMidi (midi), 0, tempo);
    return { std::move (run.buses[0][0]), std::move (run.buses[0][1]) };
}
} // namespace dktest
