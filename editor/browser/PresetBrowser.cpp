// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/browser/PresetBrowser.h"

#include "presets/PresetDirectory.h"
#include "views/EmbeddedFont.h"
#include "views/LayoutMetrics.h"

#include <algorithm>

namespace
{
constexpr juce::uint32 background = 0xff1d1d1d;
constexpr juce::uint32 accent = 0xff00b8f8;

// Each derived pointer converts to PresetObject* through the vector's range constructor.
template <typename T>
std::vector<PresetObject*> asObjects (const std::vector<T*>& list)
{
    return { list.begin(), list.end() };
}
}

juce::Colour PresetBrowser::backgroundColour()
{
    return Dialog::panelColour().withAlpha ((juce::uint8) 0xE6);
}

PresetBrowser::PresetBrowser (std::vector<juce::String> categoryNames, bool packInfo)
    : showsPackInfo (packInfo), categories (std::move (categoryNames))
{
    opacity = 0.85f;
    if (showsPackInfo)
        addAndMakeVisible (packInfoView);

    // With no categories the browser selector is never shown, and the save-as selector gets no
    // toggles.
    if (! categories.empty())
    {
        categoriesSelector.delegate = this;
        categoriesSelector.setCategories (categories);
        saveAsDialog.categoriesSelector.setCategories (categories);
        addAndMakeVisible (categoriesSelector);
    }

    addAndMakeVisible (searchField);
    searchField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (background).brighter (0.04f));
    searchField.setColour (juce::TextEditor::outlineColourId, juce::Colour (background));
    searchField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (accent));
    searchField.setTextToShowWhenEmpty ("SEARCH...", juce::Colour (0xff808080));
    searchField.setSelectAllWhenFocused (true);
    // Every edit reports the whole text, so the delegate filters again on each keystroke.
    searchField.onTextChange = [this] {
        if (delegate != nullptr)
            delegate->presetSearchTextChanged (searchField.getText());
    };

    for (auto* list : { &directoryList, &presetList })
    {
        addAndMakeVisible (*list);
        list->setColour (juce::ListBox::backgroundColourId, juce::Colour (background).withAlpha ((juce::uint8) 0xB2));
        list->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (accent));
    }
    directoryModel.delegate = this;
    presetModel.delegate = this;
    directoryList.setModel (&directoryModel);
    presetList.setModel (&presetModel);

    for (auto* b : { &saveButton, &saveAsButton, &deleteButton, &doneButton })
    {
        addAndMakeVisible (*b);
        b->setLookAndFeel (&lookAndFeel);
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (background).brighter (0.04f));
        b->setColour (juce::TextButton::textColourOnId, juce::Colour (accent));
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (background));
    }
    deleteButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffff6759));
    doneButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff808080));
    // Save and Delete only open the confirmation; the delegate is called from dialogConfirmed once
    // the user accepts.
    saveButton.onClick = [this] { showConfirmation (ConfirmDialog::overwriteMode); };
    deleteButton.onClick = [this] { showConfirmation (ConfirmDialog::deleteMode); };
    saveAsButton.onClick = [this] { saveAsDialog.setVisible (true); };
    doneButton.onClick = [this] { setVisible (false); };
    // Both stay disabled until setCurrentPreset is given a user preset.
    saveButton.setEnabled (false);
    deleteButton.setEnabled (false);

    // The dialogs are added hidden and cover the browser only when shown.
    addChildComponent (confirmDialog);
    addChildComponent (saveAsDialog);
}

PresetBrowser::~PresetBrowser()
{
    for (auto* b : { &saveButton, &saveAsButton, &deleteButton, &doneButton })
        b->setLookAndFeel (nullptr);
    // The models are declared after the lists and so are destroyed before them; detaching here
    // leaves no list pointing at a destroyed model.
    directoryList.setModel (nullptr);
    presetList.setModel (nullptr);
}

void PresetBrowser::setDirectories (std::vector<PresetDirectory*> directories)
{
    directoryModel.setItems (asObjects (directories));
    refreshLists();
}

void PresetBrowser::setPresets (std::vector<Preset*> presets)
{
    auto items = asObjects (presets);
    // The same pointers in the same order: only rebind the rows, keeping the selection and scroll
    // position as they are.
    if (items == presetModel.items)
    {
        refreshLists();
        return;
    }

    // The list's selection is kept as row numbers, which mean other presets in a new list:
    // the mark follows its preset instead.
    auto* marked = presetModel.getItem (presetList.getLastRowSelected());
    presetModel.setItems (std::move (items));
    refreshLists();
    // A marked preset missing from the new list gives -1 from indexOfPreset, which clears the
    // mark.
    markPresetRow (presetModel.indexOfPreset (marked));
    scrollToMarkedRow();
}

bool PresetBrowser::markPresetRow (int row)
{
    // Returning false lets callers skip the scroll, so a list refreshed under the user stays where
    // they scrolled.
    if (row == presetList.getLastRowSelected())
        return false;
    const juce::ScopedValueSetter<bool> quiet (presetModel.suppressReports, true);
    // Here selectRow does not scroll and deselects the other rows first; the scroll is left to
    // scrollToMarkedRow.
    if (row >= 0)
        presetList.selectRow (row, true, true);
    else
        presetList.deselectAllRows();
    return true;
}

void PresetBrowser::scrollToMarkedRow()
{
    // A list without a size yet cannot tell which rows it shows; resized asks again.
    const auto row = presetList.getLastRowSelected();
    if (row >= 0 && presetList.getHeight() > 0)
        presetList.scrollToEnsureRowIsOnscreen (row);
}

void PresetBrowser::refreshLists()
{
    // Rows rebound from code must not read as a user's pick.
    const juce::ScopedValueSetter<bool> quietDirectories (directoryModel.suppressReports, true);
    const juce::ScopedValueSetter<bool> quietPresets (presetModel.suppressReports, true);
    // updateContent rebinds rows through refreshComponentForRow, which could otherwise look like a
    // selection change.
    directoryList.updateContent();
    presetList.updateContent();
    presetList.repaint();
}

void PresetBrowser::setCurrentPreset (Preset* preset)
{
    // Only a new mark scrolls: a list refreshed under the user (a star toggled, a category
    // that keeps the same rows) must not pull them away from where they scrolled. A mark
    // made before the list had a size is scrolled to by resized.
    if (markPresetRow (presetModel.indexOfPreset (preset)))
        scrollToMarkedRow();

    // Only user presets can be overwritten or deleted; a null preset disables both buttons.
    const auto isUser = preset != nullptr && preset->source == PresetSource::User;
    saveButton.setEnabled (isUser);
    deleteButton.setEnabled (isUser);

    // Buttons whose category the preset carries get white off-text, so its categories show even
    // when they are not selected as filters.
    for (auto& button : categoriesSelector.buttons)
    {
        const auto text = button->getButtonText().toLowerCase();
        const auto own = preset != nullptr
                         && std::find (preset->categories.begin(), preset->categories.end(), text) != preset->categories.end();
        button->setColour (juce::TextButton::textColourOffId, own ? juce::Colour (0xffffffff) : juce::Colour (0x00000000));
    }

    packInfoView.setDirectory (preset != nullptr ? preset->directory : nullptr);

    // The default state does not prefill the save-as name or categories, so the dialog keeps its
    // last contents.
    if (preset != nullptr && preset->source != PresetSource::DefaultState)
    {
        saveAsDialog.nameField.setText (preset->name, true);
        saveAsDialog.updateSaveButton();
        saveAsDialog.categoriesSelector.setSelectedCategories (preset->categories);
    }
}

void PresetBrowser::selectPresetRow (int row)
{
    if (row < 0 || row >= presetModel.getNumRows())
        return;
    // Re-picking the row that is already selected changes no selection, so the model is called
    // directly so that the pick is still reported; otherwise selectRow scrolls to the row and
    // reports it.
    if (row == presetList.getLastRowSelected())
        presetModel.selectedRowsChanged (row);
    else
        presetList.selectRow (row, false, true);
}

void PresetBrowser::itemSelected (BrowserListBoxModel* model, PresetObject* item, int)
{
    if (delegate == nullptr)
        return;
    if (model == &directoryModel)
    {
        {
            // A directory pick clears the preset mark quietly, so the old row number is not
            // carried into the new directory's list.
            const juce::ScopedValueSetter<bool> quiet (presetModel.suppressReports, true);
            presetList.deselectAllRows();
        }
        // The directory model is only filled by setDirectories, so its items are PresetDirectory
        // objects.
        delegate->presetDirectorySelected (static_cast<PresetDirectory*> (item));
    }
    else if (model == &presetModel)
    {
        delegate->presetSelected (static_cast<Preset*> (item));
    }
}

void PresetBrowser::favouriteToggled (PresetObject* item)
{
    if (delegate != nullptr)
        delegate->favouritesChanged (item);
}

void PresetBrowser::showConfirmation (int mode)
{
    // A direct Save or Delete cancels any save-as that was waiting for confirmation.
    saveAsPending = false;
    confirmDialog.setMode (mode);
    confirmDialog.setVisible (true);
}

void PresetBrowser::dialogConfirmed (int mode)
{
    if (delegate != nullptr)
    {
        if (mode == ConfirmDialog::deleteMode)
        {
            // The mark is cleared quietly before the delegate deletes, so no row stays marked for
            // the removed preset.
            const juce::ScopedValueSetter<bool> quiet (presetModel.suppressReports, true);
            presetList.deselectAllRows();
        }
        if (mode == ConfirmDialog::deleteMode)
            delegate->deletePreset();
        else if (mode == ConfirmDialog::overwriteMode && saveAsPending)
            delegate->savePresetAs (pendingName, pendingCategories, true);
        else if (mode == ConfirmDialog::overwriteMode)
            delegate->savePreset();
    }
    // The pending save-as is cleared on every confirmation, including one with no delegate.
    saveAsPending = false;
    presetList.toFront (true);
}

void PresetBrowser::saveAsConfirmed (juce::String name, std::vector<juce::String> chosen)
{
    if (delegate == nullptr)
        return;
    // With no userPresetExists callback set, no existence check is made and the save goes straight
    // through.
    if (userPresetExists && userPresetExists (name))
    {
        // Replacing another user preset is never silent: ask first, as SAVE does.
        confirmDialog.setMode (ConfirmDialog::overwriteMode);
        saveAsPending = true;
        pendingName = name;
        pendingCategories = chosen;
        confirmDialog.setVisible (true);
        return;
    }
    delegate->savePresetAs (name, chosen, false);
}

void PresetBrowser::categoriesChanged (std::vector<juce::String> chosen)
{
    if (delegate != nullptr)
        delegate->presetCategoriesChanged (chosen);
}

void PresetBrowser::paint (juce::Graphics& g)
{
    g.setColour (backgroundColour());
    // The corner radius is 1.5% of the content height.
    g.fillRoundedRectangle (contentArea.toFloat(), 0.015f * (float) contentArea.getHeight());
}

void PresetBrowser::resized()
{
    Overlay::resized();
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    // Worked example with pack info: W=1000 and H=600 give m=18, h=9, Rx=300, Rw=700, A=534,
    // S=58.74 and D=700-455-18=227.
    const auto m = 0.03f * H;
    const auto h = m / 2.0f;
    packInfoView.setBounds ((int) h, (int) h, (int) (0.3f * W - m), (int) (H - m));

    const auto Rx = showsPackInfo ? 0.3f * W : 0.0f;
    const auto Ry = 0.0f;
    const auto Rw = showsPackInfo ? W - 0.3f * W : W;
    const auto Rh = H;
    const auto A = 0.89f * Rh;
    const auto S = 0.11f * A;
    const auto D = Rw - 0.65f * Rw - m;

    const auto n = categoriesSelector.layoutButtons (D);
    // Each category row takes 0.11 of A from the directory list: two rows give f=0.67, and none
    // gives f=0.89 with a selector of zero height.
    const auto f = 0.89f - 0.11f * (float) n;

    searchField.setBounds ((int) (Rx + h), (int) (Ry + h), (int) (Rw - m), (int) (S - h));
    directoryList.setBounds ((int) (Rx + h), (int) (Ry + S + h), (int) D, (int) (f * A - h));
    presetList.setBounds ((int) (Rx + Rw - 0.65f * Rw + h), (int) (Ry + S + h), (int) (0.65f * Rw - m), (int) (A - S - h));
    categoriesSelector.setBounds ((int) (Rx + h), (int) (Ry + (f + 0.11f) * A + h), (int) D,
                                  (int) ((1.0f - (f + 0.11f)) * A - h));

    searchField.setFont (getEmbeddedFont().withHeight (juce::jlimit (0.1f, 10000.0f, 0.75f * S)));
    // The row height is at least 1 even when the browser has no size yet.
    const auto rowHeight = juce::jmax (1, (int) (0.1f * A));
    directoryList.setRowHeight (rowHeight);
    presetList.setRowHeight (rowHeight);
    // The new row heights need the rows rebound, done quietly through refreshLists.
    refreshLists();
    // This is the first scroll that can work for a mark made before the list had a height.
    scrollToMarkedRow();

    const auto t = getThickLineThickness (this) / 2.0f;
    juce::TextButton* buttons[] = { &saveButton, &saveAsButton, &deleteButton, &doneButton };
    // The buttons fill four equal columns of Rw using integer division, e.g. Rw=700 gives x
    // offsets 0, 175, 350 and 525.
    for (int i = 0; i < 4; ++i)
        buttons[i]->setBounds ((int) ((float) ((int) ((float) i * Rw) / 4) + Rx + h), (int) (Ry + A + h),
                               (int) ((float) ((int) Rw / 4) - t - 0.25f * m), (int) (Rh - A - m));

    // Both dialogs cover the whole browser and draw their own dimmed backdrop.
    confirmDialog.setBounds (getLocalBounds());
    saveAsDialog.setBounds (getLocalBounds());
}

void PresetBrowser::visibilityChanged()
{
    if (! isVisible())
        return;
    scrollToMarkedRow();
    // The preset list comes to the front and takes focus, then the dialogs are raised above it
    // without taking focus.
    presetList.toFront (true);
    confirmDialog.toFront (false);
    saveAsDialog.toFront (false);
}
