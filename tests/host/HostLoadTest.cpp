// SPDX-License-Identifier: GPL-3.0-or-later
// Fences faults only a host sees: a plug-in binary that does not load, declares the
// wrong buses, refuses MIDI, or produces silence or garbage when driven by a host.
#include "HostTone.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Holds the name used as the test's suffix and for the VST3-only checks, along with the path of
// the built bundle.
struct Format
{
    const char* name;
    const char* path;
};

class HostLoad : public ::testing::TestWithParam<Format>
{
};

// Uses EXPECT rather than ASSERT because gtest's ASSERT cannot return from a function that returns
// a value; each caller then asserts on null itself.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const Format& format, double rate, int block)
{
    juce::String error;
    auto instance = PluginHost::load (juce::File (format.path), rate, block, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}
} // namespace

TEST_P (HostLoad, DeclaresItsIdentityAndBuses)
{
    auto plugin = loadPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Dorvik Kalune");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_EQ (plugin->getPluginDescription().manufacturerName, "Dorvik");
    EXPECT_EQ (plugin->getBusCount (true), 1);
    // The 14 output buses carry 28 channels in total, against one input bus of 2 channels.
    EXPECT_EQ (plugin->getBusCount (false), 14);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 28);
    // Only the VST3 run checks bus names.
    if (juce::String (GetParam().name) == "VST3")
    {
        // LV2 has no bus names; VST3 carries them through.
        EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
        EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Main Output");
        EXPECT_EQ (plugin->getBus (false, 13)->getName(), "All MIDI Voices");
    }
}

TEST_P (HostLoad, ProcessesAToneIntoAFiniteAudibleMainOutput)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    auto plugin = loadPlugin (GetParam(), rate, block);
    ASSERT_NE (plugin, nullptr);

    // The buffer is sized for the 28 outputs, so it also covers the 2 input channels the tone is
    // written into.
    juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), block);
    juce::MidiBuffer midi;
    double phase = 0.0;
    double lastBlockRms = 0.0;
    bool allFinite = true;

    // Long enough to get past any analysis latency.
    for (int b = 0; b < 40; ++b)
    {
        dktest::writeHostTone (buffer, phase, rate);
        midi.clear();
        // A note-on arrives once, at sample 17 of the third block, and is then held.
        if (b == 2)
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 17);
        plugin->processBlock (buffer, midi);

        // Every channel of every block is checked, so a non-finite sample on any bus fails the
        // test, not just one on the main output.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < block; ++i)
                allFinite = allFinite && std::isfinite (buffer.getSample (ch, i));
        // Only the last block counts: after 40 blocks of 512 samples at 48 kHz, about 0.43 s,
        // channel 0 must be audible (RMS above 0.01) yet below 2.0.
        lastBlockRms = buffer.getRMSLevel (0, 0, block);
    }

    EXPECT_TRUE (allFinite);
    EXPECT_GT (lastBlockRms, 0.01);
    EXPECT_LT (lastBlockRms, 2.0);
    // Releases the plug-in's resources after processing, as a host does when it stops.
    plugin->releaseResources();
}

// Each format's name becomes the instance suffix, giving tests such as
// Formats/HostLoad.DeclaresItsIdentityAndBuses/LV2.
INSTANTIATE_TEST_SUITE_P (Formats, HostLoad,
                          ::testing::Values (Format { "VST3", DK_VST3_PATH }, Format { "LV2", DK_LV2_PATH }),
                          [] (const auto& info) { return std::string (info.param.name); });
