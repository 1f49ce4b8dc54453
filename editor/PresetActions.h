// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/PluginHeader.h"

class PluginProcessor;

/** The editor's side of the header: preset, randomise, undo and redo actions carried out on
    the processor's preset manager and undo manager, and the header's part of each editor
    tick. Message thread only. */
class PresetActions : public PluginHeaderDelegate
{
public:
    PresetActions (PluginProcessor& processor, PluginHeader& header);

    /** Connects the header to the preset manager and fills the browser (once, after the
        header is built). */
    void attach();
    /** The header's part of an editor tick: the list when it changed, the start-up check's
        texts, the header's own update and the undo and redo buttons. */
    void tick();
    /** Hands the header the filtered list, and marks the selected preset. */
    void refreshPresetList();

    void presetDirectorySelected (PresetDirectory* directory) override;
    void presetSelected (Preset* preset) override;
    void savePreset (Preset* preset) override;
    void savePresetAs (juce::String name, std::vector<juce::String> categories, bool overwriteConfirmed) override;
    void deletePreset (Preset* preset) override;
    void presetCategoriesChanged (std::vector<juce::String> categories) override;
    void presetSearchTextChanged (juce::String text) override;
    void favouritesChanged (PresetObject* item) override;
    void randomiseParameters() override;
    void undo() override;
    void redo() override;
    void presetBrowserClosed() override;

private:
    PluginProcessor& processor;
    PluginHeader& header;

    JUCE_DECLARE_NON_COPYABLE (PresetActions)
};
