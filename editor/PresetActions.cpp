// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PresetActions.h"

#include "core/processor/PluginProcessor.h"
#include "presets/PresetDirectory.h"
#include "presets/PresetManager.h"

// Holds references only, so the processor and header must outlive this object.
PresetActions::PresetActions (PluginProcessor& p, PluginHeader& h) : processor (p), header (h) {}

// The manager goes to the header before the delegate is set; refreshPresetList at the end
// dereferences header.presetBrowser, so the header must already have its browser.
void PresetActions::attach()
{
    auto& manager = processor.getPresetManager();
    header.setPresetManager (&manager);
    header.headerDelegate = this;
    if (auto* current = manager.currentPreset)
        header.setPresetName (current->name);
    // Categories go to the selector before the list is built, so the first list shows the
    // manager's saved filter.
    header.presetBrowser->categoriesSelector.setSelectedCategories (manager.selectedCategories);
    refreshPresetList();
}

// The directory pointers and filtered presets are copied while presetLock is held, and the header
// and browser are then updated after the lock is released.
void PresetActions::refreshPresetList()
{
    auto& manager = processor.getPresetManager();
    std::vector<PresetDirectory*> directories;
    std::vector<Preset*> presets;
    {
        const juce::ScopedLock sl (manager.presetLock);
        for (auto& d : manager.directories)
            directories.push_back (d.get());
        presets = manager.getFilteredPresets();
    }
    // A rescan may have rebuilt the directories too: the browser never keeps stale ones.
    header.presetBrowser->setDirectories (directories);
    header.setPresetList (presets);
    if (auto* selected = manager.selectedPreset)
        header.presetBrowser->setCurrentPreset (selected);
}

// The exchange clears the flag in the same step as reading it, so each raised flag causes exactly
// one refresh.
void PresetActions::tick()
{
    auto& manager = processor.getPresetManager();
    if (manager.presetListChanged.exchange (false))
        refreshPresetList();

    // The texts are stored before header.update runs, so that update already sees this tick's
    // notice and latest version.
    const auto notice = processor.getUpdateNotice();
    if (notice != header.noticeText)
        header.noticeText = notice;
    const auto latest = processor.getLatestVersion();
    if (latest != header.latestVersionText)
        header.latestVersionText = latest;

    header.update();

    // The undo and redo buttons are re-enabled on every tick from the undo manager's current
    // state.
    auto& undoManager = processor.getUndoManager();
    header.undoButton.setEnabled (undoManager.canUndo());
    header.redoButton.setEnabled (undoManager.canRedo());
}

void PresetActions::presetDirectorySelected (PresetDirectory* directory)
{
    processor.getPresetManager().selectedDirectory = directory;
    refreshPresetList();
}

// The browser's marker moves only when the load succeeds and the manager reports a selected
// preset; a failed load leaves the old mark in place.
void PresetActions::presetSelected (Preset* preset)
{
    auto& manager = processor.getPresetManager();
    if (manager.loadPreset (preset) && manager.selectedPreset != nullptr)
        header.presetBrowser->setCurrentPreset (manager.selectedPreset);
}

// A null preset is ignored; otherwise it is saved under its own name and categories with overwrite
// already confirmed, so the user is not asked again.
void PresetActions::savePreset (Preset* preset)
{
    if (preset != nullptr)
        savePresetAs (preset->name, preset->categories, true);
}

// If the save fails, nothing is refreshed or selected.
void PresetActions::savePresetAs (juce::String name, std::vector<juce::String> categories, bool overwriteConfirmed)
{
    auto& manager = processor.getPresetManager();
    if (! manager.saveUserPreset (name, std::move (categories), overwriteConfirmed))
        return;
    // The list is refreshed first so the new preset is in it before it is selected by name.
    refreshPresetList();
    // The manager applies the one case mapping of names itself.
    if (manager.selectPresetByName (name.trim(), true) && manager.selectedPreset != nullptr)
        header.presetBrowser->setCurrentPreset (manager.selectedPreset);
}

// The list is rebuilt only when the manager reports that the delete happened.
void PresetActions::deletePreset (Preset* preset)
{
    if (processor.getPresetManager().deleteUserPreset (preset))
        refreshPresetList();
}

void PresetActions::presetCategoriesChanged (std::vector<juce::String> categories)
{
    processor.getPresetManager().selectedCategories = std::move (categories);
    refreshPresetList();
}

void PresetActions::presetSearchTextChanged (juce::String text)
{
    processor.getPresetManager().searchText = std::move (text);
    refreshPresetList();
}

// The item is not used: the list is rebuilt and then the manager's favourites are written.
void PresetActions::favouritesChanged (PresetObject*)
{
    refreshPresetList();
    processor.getPresetManager().saveFavourites();
}

void PresetActions::randomiseParameters()
{
    processor.randomiseParameters();
}

// Both checks make a press with nothing to undo or redo do nothing.
void PresetActions::undo()
{
    auto& undoManager = processor.getUndoManager();
    if (undoManager.canUndo())
        undoManager.undo();
}

void PresetActions::redo()
{
    auto& undoManager = processor.getUndoManager();
    if (undoManager.canRedo())
        undoManager.redo();
}

// The processor restores favourites before the list is rebuilt, so the rebuilt list reflects the
// restored flags.
void PresetActions::presetBrowserClosed()
{
    processor.restoreFavourites();
    refreshPresetList();
}
