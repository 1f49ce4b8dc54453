// SPDX-License-Identifier: GPL-3.0-or-later
// Fences allocation on the audio thread inside a format's wrapper: what the host calls each
// block, around the processor, must not reach the heap either.
#include "HostTone.h"
#include "PluginHost.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Format
{
    const char* name;
    const char* path;
};

class HostBlockAllocation : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (HostBlockAllocation, BlocksAfterTheFirstFewDoNotAllocate)
{
    ASSERT_EQ (dktest::countProbeAllocation(), 1);

    constexpr double rate = 48000.0;
    constexpr int block = 64;
    juce::String error;
    auto plugin = PluginHost::load (juce::File (GetParam().path), rate, block, error);
    ASSERT_NE (plugin, nullptr) << error;

    juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), block);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    double phase = 0.0;
    long counted = 0;
    for (int b = 0; b < 200; ++b)
    {
        dktest::writeHostTone (buffer, phase, rate);
        midi.clear();
        if (b == 2)
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 17);
        if (b == 2 || b == 100)
            midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90), 5);
        if (b == 60 || b == 140)
            midi.addEvent (juce::MidiMessage::noteOff (1, 67), 40);

        // A few blocks for anything a host or wrapper sets up on first use.
        if (b >= 8)
            dktest::startCountingAllocations();
        plugin->processBlock (buffer, midi);
        if (b >= 8)
            counted += dktest::stopCountingAllocations();
    }
    EXPECT_EQ (counted, 0) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostBlockAllocation,
                          ::testing::Values (Format { "VST3", DK_VST3_PATH }, Format { "LV2", DK_LV2_PATH }),
                          [] (const auto& info) { return std::string (info.param.name); });
