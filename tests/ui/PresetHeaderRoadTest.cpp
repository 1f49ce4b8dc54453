// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the header and browser against a real preset manager: browsing, loading, saving over and
// as, deleting, favourites, previous and next, the modified mark, randomise, undo and redo.
#include "core/processor/PitchProcessor.h"
#include "editor/PluginHeader.h"
#include "editor/PresetActions.h"
#include "presets/PresetDirectory.h"
#include "support/TempFolder.h"
#include "support/UiHarness.h"

#include <gtest/gtest.h>

namespace
{
using dktest::press;
using dktest::type;

struct HeaderRoad : public ::testing::Test
{
    // The sizes are set before attach, so the browser's lists already have room to lay out rows
    // when the first preset list arrives.
    HeaderRoad()
    {
        header.setSize (1500, 60);
        browser.setSize (1500, 480);
        actions.attach();
    }

    juce::StringArray listedNames()
    {
        juce::StringArray names;
        // presetModel.items is what the list shows right now, after the directory, category and
        // search filters.
        for (auto* o : browser.presetModel.items)
            names.add (o->name);
        return names;
    }

    // Gives -1 when the name is not listed, which the tests use to check that a preset was
    // filtered away or deleted.
    int rowOf (const juce::String& name) { return listedNames().indexOf (name); }

    /** Whether the whole row lies inside the part of the preset list the user sees. */
    bool rowInView (int row)
    {
        auto* viewport = browser.presetList.getViewport();
        const auto top = row * browser.presetList.getRowHeight();
        // A negative row or a viewport with no height never counts as in view; otherwise both the
        // row's top and its bottom must lie inside the visible part of the list.
        return row >= 0 && viewport->getViewHeight() > 0 && top >= viewport->getViewPositionY()
               && top + browser.presetList.getRowHeight() <= viewport->getViewPositionY() + viewport->getViewHeight();
    }

    PresetDirectory* directoryNamed (const juce::String& name)
    {
        for (auto* o : browser.directoryModel.items)
            if (o->name == name)
                return static_cast<PresetDirectory*> (o);
        return nullptr;
    }

    float plain (const char* id)
    {
        auto* p = processor.getParameterState().getParameter (id);
        // Parameters store values from 0 to 1, so the value is converted back to the parameter's
        // own range before it is compared with numbers such as 4 semitones.
        return p->convertFrom0to1 (p->getValue());
    }

    void set (const char* id, float value)
    {
        auto* p = processor.getParameterState().getParameter (id);
        // setValueNotifyingHost is used rather than a silent set, so listeners and the preset
        // manager see the edit the way they would see a user's change.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** What the user does: type a name into Save As and press SAVE. */
    void saveAs (const juce::String& name)
    {
        // All three steps go through button presses and typing, so the dialog's name checks and
        // the browser's overwrite question run just as they do for a user.
        press (browser.saveAsButton);
        type (browser.saveAsDialog.nameField, name);
        press (browser.saveAsDialog.saveButton);
    }

    // User presets are written under the scratch folder's user/Presets with the .ptprs extension;
    // the tests read these files directly to check what was written.
    juce::File userFile (const char* name) { return (temp / "user" / "Presets").getChildFile (juce::String (name) + ".ptprs"); }

    // The scratch folders are declared first, so they exist before the processor and its preset
    // manager are built, and they are removed only after both are destroyed.
    ScratchProductFolders folders;
    TempFolder& temp = folders.temp;
    PitchProcessor processor;
    PresetManager& manager = processor.getPresetManager();
    PluginHeader header { nullptr, {}, {}, { "Tune", "Double", "Harmonize", "Morph", "Utility", "Sequence", "MIDI", "MPE" }, false, "dvrkkalune" };
    // This refers to the header's browser, so `header` must be declared above it; `actions` comes
    // last because it needs both the processor and the header.
    PresetBrowser& browser = *header.presetBrowser;
    PresetActions actions { processor, header };
};
} // namespace

TEST_F (HeaderRoad, BrowsesByDirectoryCategoryAndSearch)
{
    const auto all = listedNames().size();
    // The scratch folders are expected to provide more than 20 presets, so later filters have
    // something to narrow down.
    ASSERT_GT (all, 20);
    saveAs ("My Stack");

    browser.directoryList.selectRow (browser.directoryModel.indexOfPreset (directoryNamed ("USER")));
    // The USER directory lists only the preset just saved, and its name is shown in upper case.
    EXPECT_EQ (listedNames(), juce::StringArray ({ "MY STACK" }));
    browser.directoryList.selectRow (browser.directoryModel.indexOfPreset (directoryNamed ("ALL")));
    EXPECT_EQ (listedNames().size(), all + 1);

    press (*browser.categoriesSelector.buttons[2]); // HARMONIZE
    const auto harmonies = listedNames();
    EXPECT_GT (harmonies.size(), 0);
    EXPECT_LT (harmonies.size(), all);
    // Each listed preset must carry the lower-case category of the pressed HARMONIZE button.
    for (auto* o : browser.presetModel.items)
        EXPECT_TRUE (juce::StringArray (static_cast<Preset*> (o)->categories.data(),
                                        (int) static_cast<Preset*> (o)->categories.size())
                         .contains ("harmonize"))
            << o->name;
    // Pressing HARMONIZE again turns it off, so the search below runs over the full list.
    press (*browser.categoriesSelector.buttons[2]);

    type (browser.searchField, "octave");
    ASSERT_GT (listedNames().size(), 0);
    for (const auto& name : listedNames())
        EXPECT_TRUE (name.contains ("OCTAVE")) << name;
}

TEST_F (HeaderRoad, UserPickLoadsAndTheMarkFollowsEditsSavesAndLoads)
{
    browser.presetList.selectRow (rowOf ("THIRDS ABOVE"));
    ASSERT_NE (manager.currentPreset, nullptr);
    EXPECT_EQ (manager.currentPreset->name, "THIRDS ABOVE");
    EXPECT_EQ (plain ("Voice2Pitch"), 4.0f);
    // The header's name button updates only on tick, so each text check is preceded by a tick.
    actions.tick();
    EXPECT_EQ (header.presetNameButton.getButtonText(), "THIRDS ABOVE");

    set ("Voice2Pitch", 3.0f);
    actions.tick();
    // A leading "*" marks that the parameters differ from the loaded preset.
    EXPECT_EQ (header.presetNameButton.getButtonText(), "*THIRDS ABOVE");

    // Marking the loaded preset again from code keeps the edit.
    actions.refreshPresetList();
    // A list refresh marks the current preset again from code; it must not reload the preset, or
    // the edit to 3 would be lost.
    EXPECT_EQ (plain ("Voice2Pitch"), 3.0f);

    saveAs ("Thirds Mine");
    actions.tick();
    EXPECT_EQ (header.presetNameButton.getButtonText(), "THIRDS MINE");
    // After Save As, the new preset becomes the current one: the mark is cleared and its row is
    // selected.
    EXPECT_EQ (browser.presetList.getLastRowSelected(), rowOf ("THIRDS MINE"));

    set ("Voice2Pitch", 7.0f);
    actions.tick();
    EXPECT_EQ (header.presetNameButton.getButtonText(), "*THIRDS MINE");
    browser.presetList.selectRow (rowOf ("OCTAVE UP"));
    actions.tick();
    // Loading another preset clears the mark even though the previous preset had unsaved edits.
    EXPECT_EQ (header.presetNameButton.getButtonText(), "OCTAVE UP");
}

TEST_F (HeaderRoad, SaveOverTheCurrentUserPresetOnlyAfterConfirmation)
{
    set ("Voice1Pitch", 5.0f);
    saveAs ("Lead");
    ASSERT_TRUE (userFile ("Lead").existsAsFile());
    const auto before = userFile ("Lead").loadFileAsString();

    set ("Voice1Pitch", -7.0f);
    ASSERT_TRUE (browser.saveButton.isEnabled());
    press (browser.saveButton);
    ASSERT_TRUE (browser.confirmDialog.isVisible());
    EXPECT_EQ (browser.confirmDialog.messageLabel.getText(), "Are you sure you want to overwrite this preset?");
    press (browser.confirmDialog.cancelButton);
    // Cancel leaves the file exactly as it was, byte for byte.
    EXPECT_EQ (userFile ("Lead").loadFileAsString(), before) << "cancel writes nothing";

    press (browser.saveButton);
    press (browser.confirmDialog.confirmButton);
    EXPECT_NE (userFile ("Lead").loadFileAsString(), before);
    browser.presetList.selectRow (rowOf ("OCTAVE UP"));
    browser.presetList.selectRow (rowOf ("LEAD"));
    // Loading another preset and then LEAD again shows that the confirmed save stored −7 in the
    // preset, not only in the live parameters.
    EXPECT_EQ (plain ("Voice1Pitch"), -7.0f);
}

TEST_F (HeaderRoad, SaveAsOverAnExistingUserPresetAsksFirst)
{
    set ("Voice1Pitch", 5.0f);
    saveAs ("Lead");
    const auto before = userFile ("Lead").loadFileAsString();
    set ("Voice1Pitch", 2.0f);

    // Typed in lower case, the name still matches the existing "Lead", so the browser asks before
    // replacing it.
    saveAs ("lead");
    EXPECT_TRUE (browser.confirmDialog.isVisible());
    EXPECT_EQ (userFile ("Lead").loadFileAsString(), before) << "nothing replaced before the answer";
    press (browser.confirmDialog.confirmButton);
    EXPECT_NE (userFile ("Lead").loadFileAsString(), before);
    // Only one file is in the folder afterwards, so the overwrite replaced "Lead" rather than
    // adding a "lead" file beside it.
    EXPECT_EQ (temp.folder.getChildFile ("user/Presets").getNumberOfChildFiles (juce::File::findFiles, "*.ptprs"), 1)
        << "one file, whatever the case typed";
}

TEST_F (HeaderRoad, DeleteOnlyAfterConfirmation)
{
    saveAs ("Doomed");
    ASSERT_TRUE (userFile ("Doomed").existsAsFile());
    press (browser.deleteButton);
    ASSERT_TRUE (browser.confirmDialog.isVisible());
    EXPECT_EQ (browser.confirmDialog.confirmButton.getButtonText(), "DELETE");
    press (browser.confirmDialog.cancelButton);
    EXPECT_TRUE (userFile ("Doomed").existsAsFile());

    press (browser.deleteButton);
    press (browser.confirmDialog.confirmButton);
    EXPECT_FALSE (userFile ("Doomed").existsAsFile());
    // The deleted preset is also gone from the list shown.
    EXPECT_EQ (rowOf ("DOOMED"), -1);
}

TEST_F (HeaderRoad, TheCurrentPresetIsMarkedAndInViewWheneverTheBrowserOpensOrItsListIsRebuilt)
{
    // As when a host reopens a project: the preset is loaded and the list rebuilt before the
    // browser has a size.
    browser.setSize (0, 0);
    // The preset is loaded and the list is marked as changed while the browser has zero size, so
    // the rebuild on tick runs before any layout; the row must still be selected and scrolled to
    // once the size arrives.
    ASSERT_TRUE (manager.selectPresetByName ("THIRDS ABOVE", true));
    manager.presetListChanged = true;
    actions.tick();
    browser.setSize (1500, 480);
    auto row = rowOf ("THIRDS ABOVE");
    EXPECT_EQ (browser.presetList.getLastRowSelected(), row);
    EXPECT_TRUE (rowInView (row)) << "laid out with the row marked";

    // Scrolled away, then opened.
    browser.presetList.getViewport()->setViewPosition (0, 0);
    // Scrolling back to the top must hide the row, or the checks that follow would pass without
    // any scrolling taking place.
    ASSERT_FALSE (rowInView (row)) << "the row must lie below the first screen for this test";
    press (header.presetNameButton);
    ASSERT_TRUE (browser.isVisible());
    EXPECT_TRUE (rowInView (row)) << "opened";

    // A filter that keeps the preset moves it to another row.
    browser.presetList.getViewport()->setViewPosition (0, 0);
    // "s" keeps THIRDS ABOVE but removes other rows, so its row number changes; ASSERT_GT makes
    // sure it did not end up as the first row.
    type (browser.searchField, "s");
    row = rowOf ("THIRDS ABOVE");
    ASSERT_GT (row, 0);
    EXPECT_EQ (browser.presetList.getLastRowSelected(), row);
    EXPECT_TRUE (rowInView (row)) << "filtered";
    type (browser.searchField, "");
    row = rowOf ("THIRDS ABOVE");
    EXPECT_EQ (browser.presetList.getLastRowSelected(), row);
    EXPECT_TRUE (rowInView (row)) << "filter cleared";
    // Changing the filter only moves the selection and never reloads or changes the current
    // preset.
    EXPECT_EQ (manager.currentPreset->name, "THIRDS ABOVE");

    // A refresh that keeps the same rows (a star toggled elsewhere) leaves the user's scroll.
    browser.presetList.getViewport()->setViewPosition (0, 0);
    // When the refresh leaves the rows the same, the view is not scrolled back to the current
    // preset.
    actions.refreshPresetList();
    EXPECT_EQ (browser.presetList.getViewport()->getViewPositionY(), 0) << "refreshed with the same rows";
}

TEST_F (HeaderRoad, StarsMarkFavouritesThatTheFavouritesFolderLists)
{
    const auto row = rowOf ("OCTAVE UP");
    // The row is scrolled into view first, because getComponentForRowNumber may return null for
    // rows that are not on screen.
    browser.presetList.scrollToEnsureRowIsOnscreen (row);
    auto* item = dynamic_cast<BrowserListBoxItem*> (browser.presetList.getComponentForRowNumber (row));
    ASSERT_NE (item, nullptr);
    press (item->button);
    browser.directoryList.selectRow (browser.directoryModel.indexOfPreset (directoryNamed ("FAVOURITES")));
    // No other preset has a star, so after the click the FAVOURITES directory lists exactly this
    // one.
    EXPECT_EQ (listedNames(), juce::StringArray ({ "OCTAVE UP" }));
}

TEST_F (HeaderRoad, PreviousAndNextWrapAndStartFromAnUnlistedPreset)
{
    const auto n = listedNames().size();
    // Selecting the last row loads it, so next must wrap round to row 0 and previous must come
    // back to the same preset object.
    browser.presetList.selectRow (n - 1);
    const auto last = manager.currentPreset;
    press (header.nextPresetButton);
    EXPECT_EQ (manager.currentPreset->name, listedNames()[0]);
    press (header.previousPresetButton);
    EXPECT_EQ (manager.currentPreset, last);

    // The loaded preset is filtered away: next starts at the first row, previous at the last.
    browser.presetList.selectRow (rowOf ("OCTAVE UP"));
    // The search removes the loaded preset from the list, so next has no row to step from and
    // starts at the first row.
    type (browser.searchField, "third");
    ASSERT_EQ (rowOf ("OCTAVE UP"), -1);
    press (header.nextPresetButton);
    EXPECT_EQ (manager.currentPreset->name, listedNames()[0]);
    type (browser.searchField, "octave");
    browser.presetList.selectRow (rowOf ("OCTAVE UP"));
    type (browser.searchField, "third");
    press (header.previousPresetButton);
    // Previous from a filtered-away preset starts at the last row.
    EXPECT_EQ (manager.currentPreset->name, listedNames()[listedNames().size() - 1]);

    type (browser.searchField, "no preset has this name");
    const auto current = manager.currentPreset;
    press (header.nextPresetButton);
    press (header.previousPresetButton);
    // With nothing listed, next and previous change nothing and leave the current preset loaded.
    EXPECT_EQ (manager.currentPreset, current) << "an empty list selects nothing";
}

TEST_F (HeaderRoad, RandomiseIsOneUndoStepAndTheButtonsFollowTheHistory)
{
    // The state is copied once and the history cleared, so changes made during setup do not leave
    // undo steps and both buttons start disabled.
    processor.getParameterState().copyState();
    processor.getUndoManager().clearUndoHistory();
    actions.tick();
    EXPECT_FALSE (header.undoButton.isEnabled());
    EXPECT_FALSE (header.redoButton.isEnabled());

    // Comparing the whole state as XML text checks every parameter at once.
    const auto before = processor.getParameterState().copyState().createXml()->toString();
    press (header.randomiseButton);
    const auto after = processor.getParameterState().copyState().createXml()->toString();
    ASSERT_NE (before, after);
    actions.tick();
    EXPECT_TRUE (header.undoButton.isEnabled());

    press (header.undoButton);
    // A single undo restores every parameter that randomise changed, so randomise was recorded as
    // one undo step.
    EXPECT_EQ (processor.getParameterState().copyState().createXml()->toString(), before) << "one step takes it all back";
    // The buttons follow the undo history only on tick, so a tick comes before each check.
    actions.tick();
    EXPECT_FALSE (header.undoButton.isEnabled());
    EXPECT_TRUE (header.redoButton.isEnabled());
    press (header.redoButton);
    EXPECT_EQ (processor.getParameterState().copyState().createXml()->toString(), after);
}

TEST_F (HeaderRoad, AboutAndBrowserShowOneAtATime)
{
    auto& about = *header.overlaysManager->aboutOverlay;
    press (header.appNameButton);
    EXPECT_TRUE (about.isVisible());
    press (header.presetNameButton);
    // Opening the browser hides the About overlay, so at most one of the two is visible at a time.
    EXPECT_FALSE (about.isVisible());
    EXPECT_TRUE (browser.isVisible());
    press (header.appNameButton);
    EXPECT_TRUE (about.isVisible());
    EXPECT_FALSE (browser.isVisible());
    // A second press on the app name closes the About overlay again.
    press (header.appNameButton);
    EXPECT_FALSE (about.isVisible());
}

TEST_F (HeaderRoad, NewerVersionAndNoticeShowOnceAndOnlyForSafeLinks)
{
    header.latestVersionText = "1.2.2";
    header.update();
    // A latest version equal to the running one does not show the button.
    EXPECT_FALSE (header.newVersionButton.isVisible());
    header.latestVersionText = "1.2.10";
    header.update();
    EXPECT_TRUE (header.newVersionButton.isVisible());
    header.latestVersionText = "1.0.0";
    header.update();
    // Once the button is shown, a later, older latest version does not hide it again.
    EXPECT_TRUE (header.newVersionButton.isVisible()) << "once shown it stays";

    header.noticeText = "file:///etc/passwd";
    header.update();
    // The help button appears only for an https notice address; a file address keeps it hidden.
    EXPECT_FALSE (header.helpButton.isVisible());
    header.noticeText = "https://example.invalid/notice";
    header.update();
    EXPECT_TRUE (header.helpButton.isVisible());
}

TEST (HeaderRoadScan, ACategoryChosenAtOnceShowsEveryMatchingUserPresetOnceTheScanEnds)
{
    ScratchProductFolders folders;
    const auto presets = folders.temp / "user" / "Presets";
    presets.createDirectory();
    // Sixty user preset files, each in the MPE category, are written before the processor exists,
    // so its first scan has enough files that it is still running when MPE is chosen.
    for (int i = 0; i < 60; ++i)
        presets.getChildFile ("Mpe Take " + juce::String (i) + ".ptprs")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Categories</key>"
                              "<array><string>MPE</string></array></dict></plist>\n");

    PitchProcessor processor;
    PluginHeader header { nullptr, {}, {}, { "Tune", "Double", "Harmonize", "Morph", "Utility", "Sequence", "MIDI", "MPE" }, false, "dvrkkalune" };
    PresetActions actions { processor, header };
    header.presetBrowser->setSize (1500, 480);
    actions.attach();
    actions.tick(); // the editor's first tick takes the start-up notice

    // MPE, chosen before the scan read the user presets' files.
    press (*header.presetBrowser->categoriesSelector.buttons[7]);
    const auto userRows = [&] {
        int n = 0;
        for (auto* o : header.presetBrowser->presetModel.items)
            n += static_cast<Preset*> (o)->source == PresetSource::User ? 1 : 0;
        return n;
    };
    // If the scan had already finished, the final check would pass without testing the late
    // arrival, so the test stops here instead.
    ASSERT_LT (userRows(), 60) << "this test needs the scan still running";

    auto& manager = processor.getPresetManager();
    ASSERT_FALSE (manager.backgroundTasks.empty());
    // The test waits for the first background task to finish; the tick then passes its result to
    // the browser, and the category filter still chosen must now let all 60 user presets through.
    manager.backgroundTasks.front().wait();
    actions.tick();
    EXPECT_EQ (userRows(), 60) << "without touching the filter";
}
