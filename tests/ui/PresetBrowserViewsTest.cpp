// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the preset browser's parts on their own: category rows, dialog layout and texts, unsafe
// names, row colours and pointer lookup, status texts, pack links, About layout, version compare.
#include "editor/OverlaysManager.h"
#include "editor/PluginHeader.h"
#include "editor/browser/PresetBrowser.h"
#include "presets/PresetDirectory.h"
#include "support/UiHarness.h"

#include <gtest/gtest.h>

namespace
{
using dktest::press;
using dktest::type;

const std::vector<juce::String> productCategories { "Tune", "Double", "Harmonize", "Morph", "Utility", "Sequence", "MIDI", "MPE" };

// Collects the button texts of one laid-out row in left-to-right order, so a test can compare a
// whole row as one joined string; `row` must be below the number of rows the last layout made.
juce::StringArray rowTexts (const CategoriesSelector& s, size_t row)
{
    juce::StringArray texts;
    for (const auto& p : s.rows[row])
        texts.add (p.button->getButtonText());
    return texts;
}

// Turns every delegate call into one line of text in `calls`, so a test can check both which
// reports happened and their order with a single StringArray compare; an empty `calls` means the
// browser reported nothing.
struct RecordingBrowserDelegate : public PresetBrowserDelegate
{
    juce::StringArray calls;
    void presetDirectorySelected (PresetDirectory* d) override { calls.add ("dir " + d->name); }
    void presetSelected (Preset* p) override { calls.add ("preset " + p->name); }
    void savePreset() override { calls.add ("save"); }
    // The folder list is dropped, and " overwrite" is added only when the browser asks to replace
    // an existing preset; that lets the tests tell a plain Save As from a confirmed overwrite.
    void savePresetAs (juce::String n, std::vector<juce::String>, bool overwrite) override
    {
        calls.add ("saveAs " + n + (overwrite ? " overwrite" : ""));
    }
    void deletePreset() override { calls.add ("delete"); }
    void presetCategoriesChanged (std::vector<juce::String> c) override { calls.add ("categories " + juce::String ((int) c.size())); }
    void presetSearchTextChanged (juce::String t) override { calls.add ("search " + t); }
    void favouritesChanged (PresetObject* o) override { calls.add ("favourite " + o->name); }
};

/** A directory with presets, as the manager would own them. */
struct SmallLibrary
{
    // Three presets share the pack directory, with folder tag "ALL" and category "tune"; only
    // BRAVO is marked as a user preset, so tests can compare how the browser treats user and
    // non-user presets.
    SmallLibrary()
    {
        for (auto* name : { "ALPHA", "BRAVO", "CHARLIE" })
            presets.push_back (std::make_unique<Preset> (name, &pack, std::vector<juce::String> { "ALL" },
                                                         std::vector<juce::String> { "tune" }));
        presets[1]->source = PresetSource::User;
    }
    std::vector<Preset*> list() const
    {
        std::vector<Preset*> l;
        for (auto& p : presets)
            l.push_back (p.get());
        return l;
    }
    // `pack` is declared before `presets` because each preset keeps a pointer to it: members are
    // destroyed in reverse order, so the presets go first and never point at a destroyed
    // directory.
    PresetDirectory all { DirectoryType::All, {} };
    PresetDirectory pack { DirectoryType::Pack, "MY PACK" };
    std::vector<std::unique_ptr<Preset>> presets;
};
/** A browser over the small library, reporting to a recorder. */
struct BrowserWithLibrary : public ::testing::Test
{
    BrowserWithLibrary()
    {
        // The delegate is attached before any setPresets or selection call, so reports from the
        // first step onward reach the recorder.
        browser.delegate = &delegate;
        browser.setSize (900, 500);
    }

    // `lib` and `delegate` are declared before `browser`, so they are destroyed after it and it
    // never holds dangling preset or delegate pointers while it is torn down.
    SmallLibrary lib;
    RecordingBrowserDelegate delegate;
    PresetBrowser browser { productCategories, false };
};
} // namespace

TEST (CategoriesSelector, EightCategoriesMakeThreeCentredRowsAtAnyWidth)
{
    // Widths from narrow to wide must all give the same three rows of three, three and two, so the
    // split depends on the count of categories and not on the space.
    for (auto width : { 120.0f, 333.0f, 900.0f })
    {
        CategoriesSelector s;
        s.setCategories (productCategories);
        ASSERT_EQ (s.layoutButtons (width), 3) << width;
        EXPECT_EQ (rowTexts (s, 0).joinIntoString (" "), "TUNE DOUBLE HARMONIZE");
        EXPECT_EQ (rowTexts (s, 1).joinIntoString (" "), "MORPH UTILITY SEQUENCE");
        EXPECT_EQ (rowTexts (s, 2).joinIntoString (" "), "MIDI MPE");
        for (size_t r = 0; r < 3; ++r)
        {
            const auto& row = s.rows[r];
            const auto left = row.front().x;
            // `right` is the gap between the last button's right edge and the area's edge; a
            // centred row has equal gaps on both sides, and 1% of the width is allowed for
            // rounding.
            const auto right = width - (row.back().x + row.back().width);
            EXPECT_NEAR (left, right, 0.01f * width) << "row " << r << " is centred";
        }
    }
}

TEST (CategoriesSelector, EdgeCases)
{
    CategoriesSelector empty;
    // With no categories nothing is laid out and the row count is zero, not one empty row.
    EXPECT_EQ (empty.layoutButtons (100.0f), 0);

    CategoriesSelector single;
    single.singleRow = true;
    single.setCategories (productCategories);
    ASSERT_EQ (single.layoutButtons (540.0f), 1);
    // 54 is the sum of each name's letter count plus one (5+7+10+6+8+9+5+4), so in one 540-wide
    // row HARMONIZE expects 10/54 × 540 = 100 and MIDI, at 5/54, 50.
    EXPECT_NEAR (single.rows[0][2].width, 10.0f / 54.0f * 540.0f, 1.0e-3f) << "HARMONIZE";
    EXPECT_NEAR (single.rows[0][6].width * 2.0f, single.rows[0][2].width, 1.0e-3f) << "MIDI is half of HARMONIZE";

    CategoriesSelector wide;
    wide.setCategories ({ "A CATEGORY NAME OF THIRTY CHARS" });
    // The single button does not fit in row 0, so it is moved to a new row and row 0 stays empty,
    // which makes the count 2 instead of 1.
    EXPECT_EQ (wide.layoutButtons (10.0f), 2) << "a button wider than the area lands in row 1 after an empty row";
    EXPECT_TRUE (wide.rows[0].empty());
}

TEST (CategoriesSelector, ClicksKeepLowerCaseChoicesAndReport)
{
    struct Delegate : CategoriesSelectorDelegate
    {
        std::vector<juce::String> last;
        void categoriesChanged (std::vector<juce::String> c) override { last = c; }
    } delegate;
    CategoriesSelector s;
    s.delegate = &delegate;
    s.setCategories (productCategories);
    // "gone" matches no button but is still kept in the selection, and "midi" turns the MIDI
    // button on even though the button shows the name in upper case.
    s.setSelectedCategories ({ "midi", "gone" });
    EXPECT_TRUE (s.buttons[6]->getToggleState());
    EXPECT_TRUE (delegate.last.empty()) << "setting from code reports nothing";

    press (*s.buttons[6]); // MIDI off
    // Turning MIDI off removes only "midi"; the unknown "gone" survives the click, and the
    // delegate gets the whole remaining list.
    EXPECT_EQ (delegate.last, std::vector<juce::String> { "gone" });
    press (*s.buttons[0]);
    // A newly chosen category is appended in lower case after the kept choices, not sorted in
    // among them.
    EXPECT_EQ (delegate.last, (std::vector<juce::String> { "gone", "tune" }));
}

TEST (PresetDialogs, ConfirmationLayoutAndTexts)
{
    ConfirmDialog d (nullptr);
    d.setSize (1000, 600);
    // At 1000×600 the message is 400 wide at x=300, so it is centred; below it the two buttons are
    // 197 wide with a 6-pixel gap (300+197=497, then 503+197=700), spanning the same 400 pixels.
    EXPECT_EQ (d.messageLabel.getBounds(), juce::Rectangle<int> (300, 240, 400, 57));
    EXPECT_EQ (d.confirmButton.getBounds(), juce::Rectangle<int> (300, 306, 197, 54));
    EXPECT_EQ (d.cancelButton.getBounds(), juce::Rectangle<int> (503, 306, 197, 54));

    // One dialog serves both questions: setMode swaps the message and the confirm button text,
    // while the layout stays the same.
    d.setMode (ConfirmDialog::overwriteMode);
    EXPECT_EQ (d.messageLabel.getText(), "Are you sure you want to overwrite this preset?");
    EXPECT_EQ (d.confirmButton.getButtonText(), "SAVE");
    d.setMode (ConfirmDialog::deleteMode);
    EXPECT_EQ (d.messageLabel.getText(), "Are you sure you want to delete this preset?");
    EXPECT_EQ (d.confirmButton.getButtonText(), "DELETE");
}

TEST (PresetDialogs, SaveStaysOffForEmptyAndUnsafeNamesAndSaysWhy)
{
    struct Delegate : SaveAsDialogDelegate
    {
        juce::StringArray names;
        void saveAsConfirmed (juce::String n, std::vector<juce::String>) override { names.add (n); }
    } delegate;
    SaveAsDialog d (&delegate);
    d.setSize (800, 500);
    // Before anything is typed the name is empty, so Save starts disabled.
    EXPECT_FALSE (d.saveButton.isEnabled());

    struct Case
    {
        const char* name;
        bool saves;
    };
    // Quotes and spaces inside a name are allowed, but parent-directory steps, slashes, a leading
    // dot or tilde, blank names and tab characters all keep Save disabled.
    for (auto c : { Case { "My Lead", true }, Case { "12\" Mix", true }, Case { "../evil", false }, Case { "a/b", false },
                    Case { ".hidden", false }, Case { "~home", false }, Case { "   ", false }, Case { "tab\there", false } })
    {
        type (d.nameField, c.name);
        EXPECT_EQ (d.saveButton.isEnabled(), c.saves) << c.name;
        // A rejected name replaces the dialog title with a reason, and an accepted one puts the
        // normal title back, so the title equals titleText exactly when Save is enabled.
        EXPECT_EQ (d.titleLabel.getText() != SaveAsDialog::titleText, ! c.saves) << c.name << " explains itself";
        // confirmSave is called for every case, including rejected ones, so the final check on
        // delegate.names shows that confirmSave checks the name again rather than relying on the
        // disabled button.
        d.confirmSave();
    }
    // 250 characters is past the length limit, which gets its own title text.
    type (d.nameField, juce::String::repeatedString ("x", 250));
    EXPECT_FALSE (d.saveButton.isEnabled());
    EXPECT_EQ (d.titleLabel.getText(), "THAT NAME IS TOO LONG");

    EXPECT_EQ (delegate.names, juce::StringArray ({ "My Lead", "12\" Mix" })) << "unsafe names never reach the delegate";

    type (d.nameField, {});
    d.setVisible (true);
    // Return calls the same path as the Save button, so an empty name must leave the dialog open.
    d.nameField.onReturnKey();
    EXPECT_TRUE (d.isVisible()) << "Return on an empty name neither saves nor hides";
}

TEST (BrowserList, RowsComparePointersAndPaintZebra)
{
    SmallLibrary lib;
    BrowserListBoxModel model;
    // Before setItems the model is empty and any lookup gives -1.
    EXPECT_EQ (model.indexOfPreset (lib.presets[0].get()), -1);
    model.setItems ({ lib.presets[0].get(), lib.presets[1].get() });
    EXPECT_EQ (model.indexOfPreset (lib.presets[1].get()), 1);
    Preset twin ("BRAVO", &lib.pack, { "ALL" }, {});
    // indexOfPreset compares pointers, not names: a separate Preset with the same name and pack is
    // not found.
    EXPECT_EQ (model.indexOfPreset (&twin), -1) << "same name, other object";

    auto image = dktest::renderWith (40, 20, [&] (juce::Graphics& g) { model.paintListBoxItem (0, g, 40, 20, false); });
    // Rows alternate between two shades of the same base colour, brightened by 0.04 for row 0 and
    // 0.08 for row 1, and a selected row uses a colour of its own; the pixels are checked at the
    // row's centre with a small tolerance.
    EXPECT_TRUE (dktest::pixelNear (image, 20, 10, juce::Colour (0xff1d1d1d).brighter (0.04f), 2));
    // The corner pixel must stay fully transparent, so the row fill is inset by at least one
    // pixel.
    EXPECT_TRUE (dktest::pixelNear (image, 0, 0, juce::Colours::transparentBlack, 0)) << "a one-pixel gap";
    image = dktest::renderWith (40, 20, [&] (juce::Graphics& g) { model.paintListBoxItem (1, g, 40, 20, false); });
    EXPECT_TRUE (dktest::pixelNear (image, 20, 10, juce::Colour (0xff1d1d1d).brighter (0.08f), 2));
    image = dktest::renderWith (40, 20, [&] (juce::Graphics& g) { model.paintListBoxItem (1, g, 40, 20, true); });
    EXPECT_TRUE (dktest::pixelNear (image, 20, 10, juce::Colour (0xff00b8f8), 2));
}

TEST_F (BrowserWithLibrary, StarClickMarksFavouriteAndReports)
{
    browser.setPresets (lib.list());
    // The list creates row components only after setPresets and a size, so the cast can fail and
    // the test stops with ASSERT_NE instead of crashing on null.
    auto* row = dynamic_cast<BrowserListBoxItem*> (browser.presetList.getComponentForRowNumber (0));
    ASSERT_NE (row, nullptr);
    press (row->button);
    EXPECT_TRUE (lib.presets[0]->favourite);
    // A star click both sets the flag and appends the "FAVOURITES" folder tag, so the favourites
    // folder can find the preset by its tags.
    EXPECT_TRUE (lib.presets[0]->folderTags.back() == "FAVOURITES");
    EXPECT_EQ (delegate.calls, juce::StringArray ({ "favourite ALPHA" }));
}

TEST_F (BrowserWithLibrary, MarkingFromCodeNeverReportsAUserPick)
{
    browser.setDirectories ({ &lib.all, &lib.pack });
    browser.setPresets (lib.list());
    // With no current preset, both Save and Delete are disabled.
    EXPECT_FALSE (browser.saveButton.isEnabled());
    EXPECT_FALSE (browser.deleteButton.isEnabled());

    // setCurrentPreset is the code path: it selects the row and fills the Save As name, but must
    // not report presetSelected, which would reload the preset and discard edits.
    browser.setCurrentPreset (lib.presets[1].get());
    EXPECT_EQ (browser.presetList.getLastRowSelected(), 1);
    EXPECT_TRUE (delegate.calls.isEmpty()) << "marking the loaded preset must not load it again";
    EXPECT_TRUE (browser.saveButton.isEnabled()) << "a user preset";
    EXPECT_EQ (browser.saveAsDialog.nameField.getText(), "BRAVO");
    EXPECT_EQ (browser.categoriesSelector.buttons[0]->findColour (juce::TextButton::textColourOffId), juce::Colours::white)
        << "the preset's own category is outlined";

    browser.setPresets (lib.list());
    EXPECT_TRUE (delegate.calls.isEmpty()) << "a refreshed list reports nothing";

    browser.setCurrentPreset (lib.presets[0].get());
    // ALPHA is not a user preset, so Delete is disabled for it.
    EXPECT_FALSE (browser.deleteButton.isEnabled());

    // A user's pick: the list box's own selection road.
    browser.presetList.selectRow (2);
    EXPECT_EQ (delegate.calls, juce::StringArray ({ "preset CHARLIE" }));

    delegate.calls.clear();
    browser.directoryList.selectRow (1);
    // Choosing a directory clears the preset selection, and that clearing must not be reported as
    // a preset pick.
    EXPECT_EQ (delegate.calls, juce::StringArray ({ "dir MY PACK" })) << "no preset report when the preset selection clears";
    EXPECT_EQ (browser.presetList.getLastRowSelected(), -1);
}

TEST_F (BrowserWithLibrary, ButtonsOpenDialogsAndConfirmationsReport)
{
    browser.setPresets (lib.list());
    browser.setCurrentPreset (lib.presets[1].get());

    press (browser.deleteButton);
    ASSERT_TRUE (browser.confirmDialog.isVisible());
    // The browser clears its list selection before asking the delegate to delete, so no row is
    // left pointing at the deleted preset.
    press (browser.confirmDialog.confirmButton);
    EXPECT_EQ (delegate.calls, juce::StringArray ({ "delete" }));
    EXPECT_EQ (browser.presetList.getLastRowSelected(), -1) << "the selection clears before the delete";
    EXPECT_FALSE (browser.confirmDialog.isVisible());

    // Save As with a name that a user preset has: asked first, then saved as an overwrite.
    delegate.calls.clear();
    // userPresetExists is matched without regard to case, so "Bravo" counts as the existing BRAVO
    // and Save As asks first instead of saving.
    browser.userPresetExists = [] (const juce::String& n) { return n.equalsIgnoreCase ("bravo"); };
    browser.saveAsConfirmed ("Bravo", {});
    EXPECT_TRUE (delegate.calls.isEmpty());
    ASSERT_TRUE (browser.confirmDialog.isVisible());
    EXPECT_EQ (browser.confirmDialog.mode, ConfirmDialog::overwriteMode);
    press (browser.confirmDialog.confirmButton);
    EXPECT_EQ (delegate.calls, juce::StringArray ({ "saveAs Bravo overwrite" }));

    delegate.calls.clear();
    // A name no user preset has is saved at once with no dialog, and the report has no overwrite
    // flag.
    browser.saveAsConfirmed ("Fresh", {});
    EXPECT_EQ (delegate.calls, juce::StringArray ({ "saveAs Fresh" }));

    delegate.calls.clear();
    press (browser.doneButton);
    // Done only hides the browser and reports nothing.
    EXPECT_FALSE (browser.isVisible());
    EXPECT_TRUE (delegate.calls.isEmpty());
}

TEST (PresetBrowser, LayoutGivesTheDirectoryColumnThreeCategoryRows)
{
    PresetBrowser browser (productCategories, false);
    browser.setSize (1000, 500);
    // A is the area above the Done button's margin (0.89 × 500 = 445), S the top strip (48.95) and
    // h a small margin (7.5); so the directory list is (int) (249.2 − 7.5) = 241 high, categories
    // start at (int) 305.65 = 305, the preset list at 56 and Done at 452.
    const auto A = 0.89f * 500.0f, S = 0.11f * A, h = 0.015f * 500.0f;
    EXPECT_EQ (browser.directoryList.getHeight(), (int) (0.56f * A - h));
    EXPECT_EQ (browser.categoriesSelector.getY(), (int) ((0.56f + 0.11f) * A + h));
    EXPECT_EQ (browser.presetList.getY(), (int) (S + h));
    EXPECT_EQ (browser.doneButton.getY(), (int) (A + h));
}

TEST (PackInfoView, StatusTextsAndSafeLinks)
{
    EXPECT_EQ (StatusBar::statusText (0.0f), "DOWNLOAD QUEUED ... ");
    // The fraction is rounded, not truncated: 0.4199 shows 42%, and 0 shows the queued text with
    // no percent.
    EXPECT_EQ (StatusBar::statusText (0.4199f), "DOWNLOADING ... 42%");

    struct Case
    {
        const char* address;
        bool opens;
    };
    // Only https addresses give a non-empty result; plain http, file and script addresses and an
    // empty address all give an empty one.
    for (auto c : { Case { "https://example.invalid/pack", true }, Case { "http://example.invalid/", false },
                    Case { "file:///etc/passwd", false }, Case { "javascript:alert(1)", false }, Case { "", false } })
        EXPECT_EQ (PresetPackInfoView::openableAddress (juce::URL (c.address)).isEmpty(), ! c.opens) << c.address;

    SmallLibrary lib;
    lib.pack.presets.push_back (nullptr);
    // The size is taken after pushing an extra entry, so the later check shows setDirectory only
    // reads the pack's list.
    const auto listed = lib.pack.presets.size();
    lib.pack.packInfo.webURL = juce::URL ("ftp://example.invalid/");
    // With downloadStatus 2 the view shows the status bar and hides both the link and the action
    // button; the ftp web address is not openable in any case.
    lib.pack.packInfo.downloadStatus = 2;
    lib.pack.packInfo.packageURL = juce::URL ("https://example.invalid/p.zip");
    PresetPackInfoView view;
    view.setSize (300, 400);
    view.setDirectory (&lib.pack);
    EXPECT_EQ (lib.pack.presets.size(), listed) << "the manager's list is read, never edited";
    EXPECT_EQ (view.countLabel.getText(), "3 presets");
    EXPECT_FALSE (view.linkButton.isVisible());
    EXPECT_TRUE (view.statusBar.isVisible());
    EXPECT_FALSE (view.actionButton.isVisible());

    // With downloadStatus 3 and an https web address, the status bar is hidden and the link is
    // shown; calling setDirectory again on the same directory refreshes what is visible.
    lib.pack.packInfo.downloadStatus = 3;
    lib.pack.packInfo.webURL = juce::URL ("https://example.invalid/");
    view.setDirectory (&lib.pack);
    EXPECT_FALSE (view.statusBar.isVisible());
    EXPECT_TRUE (view.linkButton.isVisible());
}

TEST (AboutOverlay, LayoutKeepsTheLinkInside)
{
    AboutOverlay about (nullptr, {});
    about.setSize (600, 400);
    // At 600×400 the title takes the top half; the 72-pixel icon is centred at (600 − 72) / 2 =
    // 264, the name starts below the icon, and the version starts at 114, so it overlaps the
    // name's 50-pixel height by 8 pixels.
    EXPECT_EQ (about.titleArea.getBounds(), juce::Rectangle<int> (0, 0, 600, 200));
    EXPECT_EQ (about.iconImage.getBounds(), juce::Rectangle<int> (264, 0, 72, 72));
    EXPECT_EQ (about.nameLabel.getBounds(), juce::Rectangle<int> (0, 72, 600, 50));
    EXPECT_EQ (about.versionLabel.getBounds(), juce::Rectangle<int> (0, 114, 600, 25));
    EXPECT_TRUE (about.getLocalBounds().contains (about.websiteLink.getBounds()));
    EXPECT_NEAR (about.nameLabel.getFont().getHeight(), 39.6f, 0.01f);
    EXPECT_NEAR (about.versionLabel.getFont().getHeight(), 28.8f, 0.01f);
    // The running version is 1.2.2, which the version comparison test below compares against.
    EXPECT_EQ (about.versionLabel.getText(), "Version 1.2.2");
}

TEST (PluginHeader, NewerVersionIsComparedNumberByNumber)
{
    struct Case
    {
        const char* latest;
        bool newer;
    };
    // The numbers are compared one part at a time, so 1.2.10 is newer because 10 > 2 even though
    // the text "10" sorts before "2"; a trailing newline is accepted, while a shorter "1.2", junk
    // and an empty string never count as newer.
    for (auto c : { Case { "1.2.10", true }, Case { "1.3.0", true }, Case { "2.0.0\n", true }, Case { "1.2.2", false },
                    Case { "1.1.9", false }, Case { "1.2", false }, Case { "junk", false }, Case { "", false } })
        EXPECT_EQ (PluginHeader::isNewerThanRunning (c.latest), c.newer) << c.latest;
}
