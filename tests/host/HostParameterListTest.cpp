// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a parameter list that a real host sees differently from the product's table: missing or reordered parameters, wrong names or value texts through the VST3 wrapper.
#include "PluginHost.h"

#include <gtest/gtest.h>

namespace
{
TEST (HostParameterList, Vst3HostSeesTheParametersInHostOrderWithTheirTexts)
{
    juce::String error;
    auto plugin = PluginHost::load (juce::File (DK_VST3_PATH), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    const auto& parameters = plugin->getParameters();
    // The wrapper adds its own (bypass, MIDI controller emulation) after ours.
    ASSERT_GE (parameters.size(), 189);

    EXPECT_EQ (parameters[0]->getName (100), "ModWheelAmount1");
    EXPECT_EQ (parameters[3]->getName (100), "ModWheelDestination2");
    EXPECT_EQ (parameters[108]->getName (100), "DryWet");
    EXPECT_EQ (parameters[188]->getName (100), "SequencerStep16Curve");

    auto* scale = PluginHost::findParameter (*plugin, "Scale");
    ASSERT_NE (scale, nullptr);
    EXPECT_EQ (scale->getText (scale->getDefaultValue(), 100), "Major");

    auto* arpRate = PluginHost::findParameter (*plugin, "ArpSyncRate");
    ASSERT_NE (arpRate, nullptr);
    EXPECT_EQ (arpRate->getText (arpRate->getDefaultValue(), 100), "1/16");

    auto* note = PluginHost::findParameter (*plugin, "Voice1Note");
    ASSERT_NE (note, nullptr);
    EXPECT_EQ (note->getText (note->getDefaultValue(), 100), "C4");

    EXPECT_EQ (PluginHost::findParameter (*plugin, "Voice1Meter"), nullptr);
}
} // namespace
