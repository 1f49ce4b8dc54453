// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/browser/BrowserListBoxModel.h"
#include "editor/browser/CategoriesSelector.h"
#include "editor/browser/PresetDialogs.h"
#include "editor/browser/PresetPackInfoView.h"
#include "views/HeaderLookAndFeels.h"
#include "views/Overlay.h"

#include <functional>
#include <memory>
#include <vector>

class Preset;
class PresetDirectory;

/** What the preset browser reports. It never touches the preset manager itself. */
class PresetBrowserDelegate
{
public:
    virtual ~PresetBrowserDelegate() = default;
    virtual void presetDirectorySelected (PresetDirectory* directory) = 0;
    /** A user picked a preset (a click, or the header's previous and next). */
    virtual void presetSelected (Preset* preset) = 0;
    /** The overwrite confirmation was accepted: save over the current preset. */
    virtual void savePreset() = 0;
    /** Save under a name; overwriteConfirmed is true only after the user accepted replacing
        the user preset of that name. */
    virtual void savePresetAs (juce::String name, std::vector<juce::String> categories, bool overwriteConfirmed) = 0;
    virtual void deletePreset() = 0;
    virtual void presetCategoriesChanged (std::vector<juce::String> categories) = 0;
    virtual void presetSearchTextChanged (juce::String text) = 0;
    virtual void favouritesChanged (PresetObject* item) = 0;
};

/** The overlay in which presets are browsed, loaded, saved and deleted. */
class PresetBrowser : public Overlay,
                      public BrowserListBoxModelDelegate,
                      public ConfirmDialogDelegate,
                      public SaveAsDialogDelegate,
                      public CategoriesSelectorDelegate
{
public:
    PresetBrowser (std::vector<juce::String> categories, bool showsPackInfo);
    ~PresetBrowser() override;

    void setDirectories (std::vector<PresetDirectory*> directories);
    /** Shows a new preset list; the marked preset stays marked and in view when it is listed. */
    void setPresets (std::vector<Preset*> presets);
    /** Marks a preset as the current one without reporting it (only a user's pick loads) and
        scrolls it into view. */
    void setCurrentPreset (Preset* preset);
    /** Selects a row of the preset list as a user pick, reporting it (previous and next). */
    void selectPresetRow (int row);
    void refreshLists();

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    void itemSelected (BrowserListBoxModel* model, PresetObject* item, int row) override;
    void favouriteToggled (PresetObject* item) override;
    void dialogConfirmed (int mode) override;
    void saveAsConfirmed (juce::String name, std::vector<juce::String> categories) override;
    void categoriesChanged (std::vector<juce::String> categories) override;

    /** Whether a user preset of that name exists already; set by the owner. Save As asks
        before it replaces one. */
    std::function<bool (const juce::String&)> userPresetExists;

    CategoriesSelector categoriesSelector;
    PresetBrowserDelegate* delegate = nullptr;
    bool showsPackInfo = false;
    std::vector<juce::String> categories;
    PresetPackInfoView packInfoView;
    juce::ListBox directoryList;
    juce::ListBox presetList;
    BrowserListBoxModel directoryModel;
    BrowserListBoxModel presetModel;
    juce::TextEditor searchField;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton saveAsButton { "SAVE AS..." };
    juce::TextButton deleteButton { "DELETE" };
    juce::TextButton doneButton { "DONE" };
    PresetButtonLookAndFeel lookAndFeel;
    ConfirmDialog confirmDialog { this };
    SaveAsDialog saveAsDialog { this };

    /** The browser's fill: the accent at a third of its brightness, alpha 0xE6. */
    static juce::Colour backgroundColour();

private:
    void showConfirmation (int mode);
    /** Brings the marked row into the list's view. */
    void scrollToMarkedRow();
    /** Marks the row (none below 0) without reporting it as the user's pick and without
        scrolling; false when that row was marked already. */
    bool markPresetRow (int row);

    /** A save-as that waits for the overwrite confirmation. */
    bool saveAsPending = false;
    juce::String pendingName;
    std::vector<juce::String> pendingCategories;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
