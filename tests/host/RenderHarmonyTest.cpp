// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a built plug-in whose voice buses, driven by a host through the renderer, do not carry the harmonies asked for.
#include "support/Yin.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::vector<float> readChannel (const juce::File& file, int channel, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    const auto* p = buffer.getReadPointer (std::min (channel, buffer.getNumChannels() - 1));
    return std::vector<float> (p, p + buffer.getNumSamples());
}

/** Median interval (cents) of b over a, frame by frame where both are voiced. */
double medianInterval (const std::vector<float>& a, const std::vector<float>& b, double rate)
{
    std::vector<double> cents;
    const int frame = 2048;
    for (size_t pos = 0; pos + (size_t) frame <= std::min (a.size(), b.size()); pos += 1024)
    {
        const double fa = dktest::yinFrame (a.data() + pos, frame, rate, 60.0, 1500.0, 0.1);
        const double fb = dktest::yinFrame (b.data() + pos, frame, rate, 60.0, 1500.0, 0.1);
        if (fa > 0.0 && fb > 0.0)
            cents.push_back (dktest::centsBetween (fb, fa));
    }
    if (cents.size() < 20)
        return std::nan ("");
    std::nth_element (cents.begin(), cents.begin() + (long) cents.size() / 2, cents.end());
    return cents[cents.size() / 2];
}

/** The build folder holds the plug-in's artefacts and the renderer. */
juce::File renderer()
{
    auto dir = juce::File (DK_VST3_PATH);
    while (dir.exists() && dir.getFileName() != "DorvikKalune_artefacts")
        dir = dir.getParentDirectory();
    return dir.getParentDirectory().getChildFile ("tools/renderer/dk-render");
}

/** The source tree, from the test data folder the suite is given. */
juce::File sourceTree()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("DK_TEST_DATA", {})).getParentDirectory().getParentDirectory();
}
} // namespace

TEST (RenderHarmony, VoiceBusesCarryTheirIntervalsThroughTheBuiltPlugin)
{
    const auto voice = sourceTree().getChildFile ("resources/voice/voice-sample.wav");
    ASSERT_TRUE (voice.existsAsFile()) << voice.getFullPathName();
    ASSERT_TRUE (renderer().existsAsFile()) << renderer().getFullPathName();
    const auto outDir = juce::File::createTempFile ("dk-render-harmony");
    ASSERT_TRUE (outDir.createDirectory());

    juce::StringArray args;
    args.addArray (juce::StringArray { renderer().getFullPathName(), "--plugin", DK_VST3_PATH, "--input", voice.getFullPathName(),
                                       "--out-dir", outDir.getFullPathName() });
    // Voice 1 stays at unison (its default); voices 2-4 sing a fifth up, a fourth down
    // and an octave up.
    for (const char* setting : { "Voice2State=On", "Voice2Pitch=7", "Voice3State=On", "Voice3Pitch=-5", "Voice4State=On", "Voice4Pitch=12" })
    {
        args.add ("--param-text");
        args.add (setting);
    }

    juce::ChildProcess render;
    ASSERT_TRUE (render.start (args));
    const auto output = render.readAllProcessOutput();
    ASSERT_EQ (render.getExitCode(), 0u) << output;

    double rate = 0.0;
    const auto unison = readChannel (outDir.getChildFile ("01-Voice_1.wav"), 0, rate);
    ASSERT_FALSE (unison.empty()) << output;
    const std::pair<const char*, int> buses[] = { { "02-Voice_2.wav", 7 }, { "03-Voice_3.wav", -5 }, { "04-Voice_4.wav", 12 } };
    for (const auto& [file, interval] : buses)
    {
        double busRate = 0.0;
        const auto harmony = readChannel (outDir.getChildFile (file), 0, busRate);
        ASSERT_FALSE (harmony.empty()) << file;
        EXPECT_NEAR (medianInterval (unison, harmony, rate), 100.0 * interval, 10.0) << file;
    }
    outDir.deleteRecursively();
}
