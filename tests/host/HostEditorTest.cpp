// SPDX-License-Identifier: GPL-3.0-or-later
// Fences an editor that a host cannot open: the built VST3 creates its editor through the
// host's own road (the plug-in builds its whole editor there), at a size inside the design's
// limits, keeps processing while it is open, and deletes it cleanly. (JUCE's LV2 host needs
// an X window to make any LV2 editor: the LV2's opens on a display, in HostEditorDesktopTest.)
#include "PluginHost.h"

#include <gtest/gtest.h>

namespace
{
struct Format
{
    const char* name;
    const char* path;
};

class HostEditor : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (HostEditor, OpensWhileBlocksRunAndCloses)
{
    juce::String error;
    auto plugin = PluginHost::load (juce::File (GetParam().path), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->hasEditor());

    juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_GE (editor->getWidth(), 750);
        EXPECT_LE (editor->getWidth(), 1800);
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1500.0 / 590.0, 0.02);

        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        buffer.clear();
        plugin->processBlock (buffer, midi);
        midi.clear();

        plugin->editorBeingDeleted (editor.get());
        editor.reset();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostEditor,
                          ::testing::Values (Format { "VST3", DK_VST3_PATH }),
                          [] (const auto& info) { return std::string (info.param.name); });
