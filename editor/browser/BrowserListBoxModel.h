// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "presets/Preset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class BrowserListBoxModel;

/** What a row reports to the model that made it. */
class BrowserListBoxItemDelegate
{
public:
    virtual ~BrowserListBoxItemDelegate() = default;
    virtual void itemButtonToggled (PresetObject* item) = 0;
};

/** What a list model reports to the browser. */
class BrowserListBoxModelDelegate
{
public:
    virtual ~BrowserListBoxModelDelegate() = default;
    /** A user picked a row (never sent for a selection made from code, nor for row -1). */
    virtual void itemSelected (BrowserListBoxModel* model, PresetObject* item, int row) = 0;
    virtual void favouriteToggled (PresetObject* item) = 0;
};

/** The square toggle at a row's left: a directory's kind, or a preset's favourite star. */
class BrowserItemButton : public juce::ToggleButton
{
public:
    BrowserItemButton() = default;

    void paint (juce::Graphics&) override;

    PresetObject* item = nullptr;
};

/** One visible row: the item's name beside its button. Clicks on the name fall through to
    the list box so they select the row. */
class BrowserListBoxItem : public juce::Component
{
public:
    explicit BrowserListBoxItem (BrowserListBoxItemDelegate* delegate);

    /** Shows the item (null: the row lies beyond the list and shows nothing). */
    void bind (PresetObject* item);
    void paint (juce::Graphics&) override;
    void resized() override;

    BrowserListBoxItemDelegate* delegate = nullptr;
    PresetObject* item = nullptr;
    BrowserItemButton button;
};

/** The model of both browser lists: a list of preset or directory pointers owned by the
    preset manager. */
class BrowserListBoxModel : public juce::ListBoxModel, public BrowserListBoxItemDelegate
{
public:
    BrowserListBoxModel() = default;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void itemButtonToggled (PresetObject* item) override;

    void setItems (std::vector<PresetObject*> newItems);
    /** The first row holding that very object (pointers, not names), or -1. */
    int indexOfPreset (const PresetObject* object) const;
    PresetObject* getItem (int row) const;

    /** While set, selection changes are not reported: they come from code, not a click. */
    bool suppressReports = false;
    BrowserListBoxModelDelegate* delegate = nullptr;
    std::vector<PresetObject*> items;

    static juce::Colour rowColour (int row, bool selected);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserListBoxModel)
};

/** The "User Presets" directory picture, decoded once per process. */
const juce::Image& getUserPresetPicture();
