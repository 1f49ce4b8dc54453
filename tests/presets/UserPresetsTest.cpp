// SPDX-License-Identifier: GPL-3.0-or-later
// Fences lost or misplaced user presets: names escaping the folder, silent overwrites, half-written files, deleting the wrong file, dangling current preset.
#include "ManagerFixture.h"

#include <csignal>
#include <sys/resource.h>

using namespace PresetFixtures;

namespace
{
/** Every file below a folder, as paths relative to it. */
juce::StringArray filesBelow (const juce::File& folder)
{
    // Searches the folder recursively and returns the relative paths sorted case-sensitively, so
    // comparisons do not depend on the order the file system lists them in.
    juce::StringArray result;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        result.add (f.getRelativePathFrom (folder));
    result.sort (false);
    return result;
}
} // namespace

// "my lead" in the user folder and "MY LEAD" in the legacy folder become one preset named MY LEAD.
// "Old One" from the legacy folder becomes OLD ONE. notes.txt is skipped because it is not a
// .ptprs file.
TEST_F (ManagerTest, UserPresetFilesBecomeUpperCaseUserPresets)
{
    writeUserPreset ("my lead.ptprs", { "Tune" });
    legacyFolder().getChildFile ("MY LEAD.ptprs").replaceWithText (presetText ({}, 9.0));
    legacyFolder().getChildFile ("Old One.ptprs").replaceWithText (presetText ({}, 9.0));
    userPresets().getChildFile ("notes.txt").replaceWithText ("not a preset");
    auto& m = create();

    EXPECT_EQ (allNames(), Names ({ "DEFAULT", "MY LEAD", "OLD ONE" }));
    auto* lead = find ("MY LEAD");
    EXPECT_EQ (lead->source, PresetSource::User);
    EXPECT_EQ (lead->folderTags, Names ({ "ALL", "USER" }));
    EXPECT_EQ (lead->directory, m.userDirectory);
    // Where names collide ignoring case, the preset keeps the user folder's file, not the legacy
    // one.
    EXPECT_EQ (lead->file, userPresets().getChildFile ("my lead.ptprs"));
    EXPECT_EQ (find ("OLD ONE")->file, legacyFolder().getChildFile ("Old One.ptprs"));
    // The user directory holds two entries, one per name, not one per file.
    EXPECT_EQ (names (m.userDirectory->presets).size(), 2u);

    // Start-up lists them unread (the category scan reads them); a rescan, as after a save, reads them.
    const juce::ScopedLock sl (m.presetLock);
    // The rescan reads each file, and the stored category "Tune" comes back in lower case as
    // "tune".
    m.scanUserPresets();
    EXPECT_EQ (find ("MY LEAD")->categories, Names ({ "tune" }));
}

// A save writes the file into the user folder and deletes the legacy file of the same name. It
// also makes the saved preset both current and selected and clears presetModified.
TEST_F (ManagerTest, SaveWritesTheFileRemovesTheLegacyCopyAndBecomesCurrent)
{
    legacyFolder().createDirectory();
    legacyFolder().getChildFile ("My Lead.ptprs").replaceWithText (presetText ({}, 9.0));
    auto& m = create();
    // The changed gain must reach the saved file, which loading it later proves.
    delegate.state.getChildWithProperty ("id", "OutputGain").setProperty ("value", 4.5, nullptr);
    m.presetModified = true;

    ASSERT_TRUE (m.saveUserPreset ("My Lead", { "Double" }, true));
    const auto file = userPresets().getChildFile ("My Lead.ptprs");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (legacyFolder().getChildFile ("My Lead.ptprs").exists());
    // Categories are stored in lower case, so "Double" is written as "double".
    EXPECT_TRUE (file.loadFileAsString().contains ("<string>double</string>"));

    auto* saved = find ("MY LEAD");
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->file, file);
    EXPECT_EQ (m.currentPreset, saved);
    EXPECT_EQ (m.selectedPreset, saved);
    EXPECT_FALSE (m.presetModified.load());
    EXPECT_EQ (allNames(), Names ({ "DEFAULT", "MY LEAD" }));

    // The editor then selects it by name: nothing to apply, it already holds these values.
    const int applied = delegate.applyCount;
    // The name matches MY LEAD ignoring case, and because the preset is already current with
    // nothing modified, nothing is applied.
    EXPECT_TRUE (m.selectPresetByName ("My Lead", true));
    EXPECT_EQ (delegate.applyCount, applied);

    // Loading it elsewhere reads the saved value back.
    ASSERT_TRUE (m.loadPreset (find ("DEFAULT")));
    ASSERT_TRUE (m.loadPreset (find ("MY LEAD")));
    EXPECT_EQ (valueOf (delegate.state, "OutputGain"), 4.5);
}

// userPresetExists ignores letter case and surrounding spaces. Without confirmation, all three
// forms are refused and the file keeps its old value of 1.
TEST_F (ManagerTest, SaveRefusesAnExistingNameUnlessConfirmed)
{
    writeUserPreset ("my lead.ptprs", {}, 1.0);
    auto& m = create();
    delegate.state.getChildWithProperty ("id", "OutputGain").setProperty ("value", 6.0, nullptr);

    for (const char* name : { "MY LEAD", "my lead", "  My Lead " })
    {
        EXPECT_TRUE (m.userPresetExists (name));
        EXPECT_FALSE (m.saveUserPreset (name, {})) << name;
    }
    EXPECT_TRUE (userPresets().getChildFile ("my lead.ptprs").loadFileAsString().contains ("<real>1</real>"));

    // Confirmed: the existing file is written, whatever case the name was typed in.
    ASSERT_TRUE (m.saveUserPreset ("MY LEAD", {}, true));
    // The confirmed save writes over the existing "my lead.ptprs" and creates no second file
    // spelled in upper case.
    EXPECT_EQ (filesBelow (userPresets()), juce::StringArray ("my lead.ptprs"));
    EXPECT_TRUE (userPresets().getChildFile ("my lead.ptprs").loadFileAsString().contains ("<real>6</real>"));
    EXPECT_EQ (allNames(), Names ({ "DEFAULT", "MY LEAD" }));
}

// Each of these names is refused and maps to an empty juce::File: separators, parent references, a
// home prefix, a leading dot, empty or blank text, a backslash and a line break.
TEST_F (ManagerTest, UnsafeNamesAreRefusedAndNothingIsWrittenOutsideTheFolder)
{
    auto& m = create();
    const auto before = filesBelow (temp.folder);
    for (const char* name : { "../x", "/tmp/x", "~/x", "a/b", ".hidden", "", "   ", "a\\b", "bad\nname", ".." })
    {
        EXPECT_FALSE (m.saveUserPreset (name, {}, true)) << name;
        EXPECT_EQ (m.getUserPresetFile (name), juce::File()) << name;
    }
    // The whole temporary tree is unchanged, so no refused name left a file anywhere.
    EXPECT_EQ (filesBelow (temp.folder), before);
    EXPECT_FALSE ((temp / "x.ptprs").exists());
    EXPECT_FALSE ((temp / "user" / "x.ptprs").exists());
}

// Lowering RLIMIT_FSIZE to 64 bytes makes every preset write fail partway. Ignoring SIGXFSZ turns
// the failure into an error return instead of ending the process.
TEST_F (ManagerTest, FailedWriteReportsFailureAndKeepsTheOldPreset)
{
    writeUserPreset ("Keep.ptprs", {}, 1.0);
    auto& m = create();
    const auto original = userPresets().getChildFile ("Keep.ptprs").loadFileAsString();

    struct rlimit saved
    {
    };
    ::getrlimit (RLIMIT_FSIZE, &saved);
    auto* oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ::setrlimit (RLIMIT_FSIZE, &small);
    const bool overwritten = m.saveUserPreset ("Keep", {}, true);
    const bool created = m.saveUserPreset ("Fresh", {});
    ::setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (overwritten);
    EXPECT_FALSE (created);
    // The old file still holds its original content and no leftover file sits in the folder, so a
    // failed write neither truncates the preset nor leaves a partial file.
    EXPECT_EQ (userPresets().getChildFile ("Keep.ptprs").loadFileAsString(), original);
    EXPECT_EQ (filesBelow (userPresets()), juce::StringArray ("Keep.ptprs"));
    EXPECT_EQ (allNames(), Names ({ "DEFAULT", "KEEP" }));
}

// The legacy copy may only be removed after the new file has been written successfully.
TEST_F (ManagerTest, FailedWriteKeepsTheLegacyCopy)
{
    legacyFolder().createDirectory();
    legacyFolder().getChildFile ("Old.ptprs").replaceWithText (presetText ({}, 2.0));
    auto& m = create();
    // A folder where the new file should go makes the write fail.
    userPresets().getChildFile ("Old.ptprs").createDirectory();
    EXPECT_FALSE (m.saveUserPreset ("Old", {}, true));
    EXPECT_TRUE (legacyFolder().getChildFile ("Old.ptprs").existsAsFile());
}

// The save replaces the records of A and B, so the current and selected pointers must be moved
// onto records still in m.presets.
TEST_F (ManagerTest, SaveKeepsPointersValid)
{
    writeUserPreset ("A.ptprs");
    writeUserPreset ("B.ptprs");
    auto& m = create();
    ASSERT_TRUE (m.loadPreset (find ("A")));
    m.selectedPreset = find ("B");

    ASSERT_TRUE (m.saveUserPreset ("C", {}));
    // Saving C made it current; the old records of A and B are gone but nothing points at them.
    for (auto* p : { m.currentPreset, m.selectedPreset })
    {
        bool listed = false;
        for (auto& q : m.presets)
            listed = listed || q.get() == p;
        EXPECT_TRUE (listed);
    }
    EXPECT_EQ (m.currentPreset->name, "C");

    // A plain rescan re-points the current and the selected preset at their new records.
    ASSERT_TRUE (m.loadPreset (find ("A")));
    m.selectedPreset = find ("B");
    // The rescan matches the old current and selected presets to the new records, so find returns
    // the same pointers.
    m.scanUserPresets();
    EXPECT_EQ (m.currentPreset, find ("A"));
    EXPECT_EQ (m.selectedPreset, find ("B"));
}

// Deleting removes the preset's user folder file and the legacy file of the same name. Because the
// preset was current, the current and selected pointers are cleared. The favourites are stored
// exactly once and keep only OTHER.
TEST_F (ManagerTest, DeleteRemovesThePresetsOwnFile)
{
    writeUserPreset ("my lead.ptprs");
    writeUserPreset ("Other.ptprs");
    legacyFolder().getChildFile ("My Lead.ptprs").replaceWithText (presetText ({}, 9.0));
    makeArchive();
    auto& m = create();
    find ("OTHER")->setFavourite (true);
    m.saveFavourites();
    ASSERT_TRUE (m.loadPreset (find ("MY LEAD")));
    const int stores = delegate.storeCount;

    EXPECT_TRUE (m.deleteUserPreset (find ("MY LEAD")));
    EXPECT_FALSE (userPresets().getChildFile ("my lead.ptprs").exists());
    EXPECT_FALSE (legacyFolder().getChildFile ("My Lead.ptprs").exists());
    EXPECT_EQ (find ("MY LEAD"), nullptr);
    EXPECT_EQ (m.currentPreset, nullptr);
    EXPECT_EQ (m.selectedPreset, nullptr);
    EXPECT_EQ (delegate.storeCount, stores + 1);
    EXPECT_EQ (delegate.storedFavourites, "USER/OTHER\n");
    EXPECT_TRUE (userPresets().getChildFile ("Other.ptprs").existsAsFile());

    // Factory presets and unknown pointers are not deleted.
    EXPECT_FALSE (m.deleteUserPreset (find ("PLAIN")));
    EXPECT_FALSE (m.deleteUserPreset (nullptr));
}

// Deleting another preset leaves the current pointer on A's unchanged record.
TEST_F (ManagerTest, DeleteKeepsAnUnrelatedCurrentPreset)
{
    writeUserPreset ("A.ptprs");
    writeUserPreset ("B.ptprs");
    auto& m = create();
    ASSERT_TRUE (m.loadPreset (find ("A")));
    EXPECT_TRUE (m.deleteUserPreset (find ("B")));
    EXPECT_EQ (m.currentPreset, find ("A"));
}

TEST_F (ManagerTest, FavouritesTextRoundTrip)
{
    makeArchive();
    writeUserPreset ("My Lead.ptprs");
    auto& m = create();

    // Each line names a directory and a preset. Matching lines set the flag and add the FAVOURITES
    // tag. The empty line is dropped, and lines with no matching preset are kept.
    m.loadFavourites ("USER/MY LEAD\nFACTORY/PLAIN\nA/B/C\n\nFACTORY/NOT THERE\n");
    EXPECT_TRUE (find ("MY LEAD")->favourite);
    EXPECT_TRUE (find ("PLAIN")->favourite);
    EXPECT_FALSE (find ("ARP STACK")->favourite);
    EXPECT_EQ (find ("PLAIN")->folderTags, Names ({ "ALL", "FACTORY", "FAVOURITES" }));

    m.saveFavourites();
    // Lines this instance cannot use stay stored after its own: another instance may list
    // that preset, or read that line.
    EXPECT_EQ (delegate.storedFavourites, "USER/MY LEAD\nFACTORY/PLAIN\nA/B/C\nFACTORY/NOT THERE\n");

    // Loading again replaces the flags rather than adding to them.
    m.loadFavourites ("FACTORY/ARP STACK\n");
    EXPECT_FALSE (find ("MY LEAD")->favourite);
    EXPECT_TRUE (find ("ARP STACK")->favourite);
    // Clearing the flag also takes FAVOURITES off the folder tags.
    EXPECT_EQ (find ("PLAIN")->folderTags, Names ({ "ALL", "FACTORY" }));
}

TEST_F (ManagerTest, FavouritesSurviveARescan)
{
    writeUserPreset ("My Lead.ptprs");
    auto& m = create();
    find ("MY LEAD")->setFavourite (true);
    m.saveFavourites();
    m.scanUserPresets();
    ASSERT_NE (find ("MY LEAD"), nullptr);
    EXPECT_TRUE (find ("MY LEAD")->favourite);

    // And a fresh manager over the same stored text.
    const auto stored = delegate.storedFavourites;
    manager.reset();
    delegate.storedFavourites = stored;
    create();
    EXPECT_TRUE (find ("MY LEAD")->favourite);
}

TEST_F (ManagerTest, MissingUserFolderGivesNoUserPresetsAndSavesFail)
{
    (temp / "blocker").replaceWithText ("file");
    ScopedEnv env (DK_USER_FOLDER_ENV, (temp / "blocker" / "user").getFullPathName());
    auto& m = create();
    // Only the built-in preset is listed, and saves fail instead of writing elsewhere.
    EXPECT_EQ (allNames(), Names ({ "DEFAULT" }));
    EXPECT_FALSE (m.saveUserPreset ("X", {}));
}

namespace
{
/** Everything a rescan decides about the list: order, files, categories and favourites. */
juce::StringArray listing (const PresetManager& m)
{
    // Each row holds a preset's name, full path, comma-joined categories and favourite flag, so
    // comparing two listings also compares their order.
    juce::StringArray rows;
    for (const auto& p : m.presets)
    {
        juce::StringArray categories;
        for (const auto& c : p->categories)
            categories.add (c);
        rows.add (p->name + " | " + p->file.getFullPathName() + " | " + categories.joinIntoString (",") + " | "
                  + (p->favourite ? "favourite" : "-"));
    }
    return rows;
}
} // namespace

TEST_F (ManagerTest, SaveAndDeleteReadNoOtherPresetFile)
{
    for (auto* name : { "A.ptprs", "B.ptprs", "C.ptprs" })
        writeUserPreset (name, { "Tune" });
    auto& m = create();
    // The first background task reads the categories, and it must finish before the categories
    // below can be checked.
    m.backgroundTasks.front().wait();
    std::vector<Preset*> before;
    for (auto* name : { "A", "B", "C" })
    {
        before.push_back (find (name));
        ASSERT_EQ (find (name)->categories, Names ({ "tune" }));
    }

    // The other files change behind the manager's back: a save or delete that read them
    // again would show their new categories, and new entries.
    for (auto* name : { "A.ptprs", "B.ptprs", "C.ptprs" })
        userPresets().getChildFile (name).replaceWithText (presetText ({ "MPE" }, 3.0));
    ASSERT_TRUE (m.saveUserPreset ("New", { "morph" }));
    EXPECT_EQ (find ("NEW")->categories, Names ({ "morph" }));
    // Overwriting "b" updates B's categories from the save's own arguments and keeps the same
    // record, as the pointer checks show.
    ASSERT_TRUE (m.saveUserPreset ("b", { "double" }, true));
    EXPECT_EQ (find ("B")->categories, Names ({ "double" }));
    ASSERT_TRUE (m.deleteUserPreset (find ("NEW")));
    for (auto* name : { "A", "C" })
        EXPECT_EQ (find (name)->categories, Names ({ "tune" })) << name;
    EXPECT_EQ (find ("A"), before[0]);
    EXPECT_EQ (find ("B"), before[1]) << "an overwrite keeps its entry";
    EXPECT_EQ (find ("C"), before[2]);
}

TEST_F (ManagerTest, AfterSavesAndDeletesTheListIsWhatAFullRescanGives)
{
    writeUserPreset ("Alpha.ptprs", { "Tune" });
    writeUserPreset ("mid lead.ptprs", { "Harmonize", "MIDI" });
    writeUserPreset ("Zed.ptprs");
    legacyFolder().getChildFile ("Old Pad.ptprs").replaceWithText (presetText ({ "Morph" }, 1.0));
    legacyFolder().getChildFile ("Old Keys.ptprs").replaceWithText (presetText ({ "Utility" }, 1.0));
    makeArchive();
    auto& m = create();
    m.backgroundTasks.front().wait();
    find ("ZED")->setFavourite (true);
    find ("OLD PAD")->setFavourite (true);
    m.saveFavourites();

    // Each step runs on top of the steps before it, covering new names, overwrites across letter
    // case and folders, a name shared with a factory preset, deletions and a save again after a
    // deletion.
    const struct
    {
        const char* what;
        std::function<bool()> step;
    } steps[] = {
        { "a new name between others", [&] { return m.saveUserPreset ("Beta", { "double" }); } },
        { "a new name sorting first", [&] { return m.saveUserPreset ("0 First", {}); } },
        { "over a preset in another letter case", [&] { return m.saveUserPreset ("MID LEAD", { "sequence" }, true); } },
        { "over a legacy preset", [&] { return m.saveUserPreset ("old pad", { "mpe" }, true); } },
        { "the same name as a factory preset", [&] { return m.saveUserPreset ("Plain", { "tune" }); } },
        { "a favourite deleted", [&] { return m.deleteUserPreset (find ("ZED")); } },
        { "a legacy preset deleted", [&] { return m.deleteUserPreset (find ("OLD KEYS")); } },
        { "a saved preset deleted", [&] { return m.deleteUserPreset (find ("BETA")); } },
        { "saved again after its deletion", [&] { return m.saveUserPreset ("Beta", { "midi" }); } },
    };
    for (const auto& s : steps)
    {
        // SCOPED_TRACE names the step in any failure, and ASSERT_TRUE stops at the first failed
        // step because later steps depend on it.
        SCOPED_TRACE (s.what);
        ASSERT_TRUE (s.step());
        const auto incremental = listing (m);
        // The full rescan is the reference, and the list that saves and deletes build step by step
        // must match it row for row, order included.
        m.scanUserPresets();
        EXPECT_EQ (listing (m), incremental);
    }
}
