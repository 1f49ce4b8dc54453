// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a wrong preset list: missing default, bad sort or filter, broken loads that reset every parameter, rescans on the audio thread.
#include "ManagerFixture.h"

#include <atomic>
#include <thread>

using namespace PresetFixtures;

TEST_F (ManagerTest, AfterInitialiseDefaultIsFirstCurrentAndAppliedOnce)
{
    // The archive gives the factory presets BRIGHT TUNE, ARP STACK and PLAIN.
    makeArchive();
    auto& m = create();
    ASSERT_FALSE (m.presets.empty());
    auto* first = m.presets.front().get();
    EXPECT_EQ (first->name, "DEFAULT");
    EXPECT_EQ (first->source, PresetSource::DefaultState);
    EXPECT_EQ (m.currentPreset, first);
    EXPECT_EQ (m.selectedPreset, first);
    // create() has already applied the default once. Later tests count applies from this base of
    // 1.
    EXPECT_EQ (delegate.applyCount, 1);
    EXPECT_TRUE (delegate.state.isEquivalentTo (makeDefaultState()));
    EXPECT_FALSE (m.presetModified.load());
    EXPECT_TRUE (m.currentPresetChanged.load());
    // DEFAULT is always listed first, and the rest are sorted by name. The factory folder holds
    // them in archive order (BRIGHT TUNE, ARP STACK, PLAIN), while the full list has ARP STACK
    // before BRIGHT TUNE.
    EXPECT_EQ (allNames(), Names ({ "DEFAULT", "ARP STACK", "BRIGHT TUNE", "PLAIN" }));

    Names dirs;
    for (auto& d : m.directories)
        dirs.push_back (d->name);
    EXPECT_EQ (dirs, Names ({ "ALL", "USER", "FAVOURITES", "FACTORY" }));
    EXPECT_EQ (m.userDirectory->packInfo.packName, "User Presets");
    EXPECT_EQ (m.userDirectory->packInfo.description, "Your own amazing presets!");
    // The built-in picture is a PNG the editor can decode.
    ASSERT_GT (m.userDirectory->imageData.getSize(), 8u);
    // The first 8 bytes must be the standard PNG file signature.
    EXPECT_EQ (juce::MemoryBlock (m.userDirectory->imageData.getData(), 8), juce::MemoryBlock ("\x89PNG\r\n\x1a\n", 8));
    // The ALL directory keeps no presets of its own.
    EXPECT_TRUE (m.directories.front()->presets.empty());
}

TEST_F (ManagerTest, ArchivePresetsCarryTagsSourceIndexAndCategories)
{
    makeArchive();
    auto& m = create();
    auto* factory = m.directories.back().get();
    ASSERT_EQ (factory->name, "FACTORY");
    EXPECT_EQ (factory->owner, &m);
    // Within a directory, presets keep archive order rather than sorted order.
    EXPECT_EQ (names (factory->presets), Names ({ "BRIGHT TUNE", "ARP STACK", "PLAIN" }));

    const std::pair<const char*, int> indices[] = { { "BRIGHT TUNE", 2 }, { "ARP STACK", 3 }, { "PLAIN", 4 } };
    for (const auto& [name, index] : indices)
    {
        auto* p = find (name);
        ASSERT_NE (p, nullptr) << name;
        EXPECT_EQ (p->source, PresetSource::Archive);
        EXPECT_EQ (p->archiveIndex, index);
        EXPECT_EQ (p->folderTags, Names ({ "ALL", "FACTORY" }));
        EXPECT_EQ (p->directory, factory);
    }
    EXPECT_EQ (find ("ARP STACK")->categories, Names ({ "harmonize", "midi" }));
    EXPECT_TRUE (find ("PLAIN")->categories.empty());
}

// A preset directly under Presets/ belongs to no pack and is dropped. Bare directory entries are
// skipped, and a non-preset file in a pack adds nothing. The pack's name comes from its folder,
// upper-cased.
TEST_F (ManagerTest, ArchiveEdgeCases)
{
    archive = ArchiveBuilder()
                  .add ("Presets/Stray.ptprs", presetText ({}, 1.0))
                  .add ("Presets/")
                  .add ("Presets/Zed/")
                  .add ("Presets/Zed/packInfo.plist",
                        "<plist><dict><key>PackName</key><string>Zed Pack</string>"
                        "<key>PackDescription</key><string>About Zed</string></dict></plist>")
                  .add ("Presets/Zed/packImage.png", "PNGDATA")
                  .add ("Presets/Zed/One.ptprs", presetText ({}, 1.0))
                  .add ("Presets/Zed/readme.txt", "ignored")
                  .build();
    auto& m = create();
    EXPECT_EQ (find ("STRAY"), nullptr);
    auto* zed = m.directories.back().get();
    EXPECT_EQ (zed->name, "ZED");
    EXPECT_EQ (zed->packInfo.packName, "Zed Pack");
    EXPECT_EQ (zed->packInfo.description, "About Zed");
    EXPECT_EQ (zed->packInfo.type, DirectoryType::Pack);
    // The pack image is kept as raw bytes without being decoded, so any content passes here.
    EXPECT_EQ (zed->imageData.toString(), "PNGDATA");
    EXPECT_EQ (names (zed->presets), Names ({ "ONE" }));
    EXPECT_EQ (allNames(), Names ({ "DEFAULT", "ONE" }));
}

TEST_F (ManagerTest, UnreadableArchiveStillGivesDefaultAndUserPresets)
{
    // Bytes that are no zip must not stop initialisation: the default and the user presets still
    // load.
    archive.append ("not a zip at all", 16);
    writeUserPreset ("Mine.ptprs");
    create();
    EXPECT_EQ (allNames(), Names ({ "DEFAULT", "MINE" }));
}

TEST_F (ManagerTest, LoadingTheCurrentPresetAppliesNothingButSelectsIt)
{
    makeArchive();
    auto& m = create();
    auto* tune = find ("BRIGHT TUNE");
    // The first load applies the preset, which makes 2 applies counting the one at create(), and
    // sets OutputGain to 1.
    ASSERT_TRUE (m.loadPreset (tune));
    EXPECT_EQ (delegate.applyCount, 2);
    EXPECT_EQ (valueOf (delegate.state, "OutputGain"), 1.0);

    // selectedPreset is cleared so that the next call can be seen restoring it.
    m.selectedPreset = nullptr;
    // Loading the preset that is already current returns false and applies nothing, but it still
    // makes the preset selected.
    EXPECT_FALSE (m.loadPreset (tune));
    EXPECT_EQ (delegate.applyCount, 2);
    EXPECT_EQ (m.selectedPreset, tune);
    EXPECT_FALSE (m.loadPreset (nullptr));
}

TEST_F (ManagerTest, LoadClearsModifiedAfterApplying)
{
    makeArchive();
    auto& m = create();
    // The flags are set to the opposite of what a load must leave, so the checks prove that the
    // load itself sets them.
    m.presetModified = true;
    m.currentPresetChanged = false;
    ASSERT_TRUE (m.loadPreset (find ("PLAIN")));
    EXPECT_FALSE (m.presetModified.load());
    EXPECT_TRUE (m.currentPresetChanged.load());
    EXPECT_EQ (m.currentPreset, find ("PLAIN"));
    EXPECT_EQ (valueOf (delegate.state, "OutputGain"), -3.0);
    // Keys the file does not name come from the defaults, not from the previous preset.
    EXPECT_EQ (valueOf (delegate.state, "Voice1Volume"), 1.0);
}

TEST_F (ManagerTest, SelectByNameWithoutLoadChangesNoValueAndNoFlag)
{
    makeArchive();
    auto& m = create();
    ASSERT_TRUE (m.loadPreset (find ("PLAIN")));
    m.currentPresetChanged = false;
    const int applied = delegate.applyCount;

    // Names match without regard to case. With load set to false, the current and selected presets
    // change while values, apply count and change flag stay as they were.
    EXPECT_TRUE (m.selectPresetByName ("Default", false));
    EXPECT_EQ (m.currentPreset->name, "DEFAULT");
    EXPECT_EQ (m.selectedPreset->name, "DEFAULT");
    EXPECT_EQ (delegate.applyCount, applied);
    EXPECT_FALSE (m.currentPresetChanged.load());

    // With load set to true, the same lookup applies the preset exactly once.
    EXPECT_TRUE (m.selectPresetByName ("bright tune", true));
    EXPECT_EQ (m.currentPreset, find ("BRIGHT TUNE"));
    EXPECT_EQ (delegate.applyCount, applied + 1);

    const auto* before = m.currentPreset;
    // An unknown name returns false and leaves the current preset untouched.
    EXPECT_FALSE (m.selectPresetByName ("nothing like it", true));
    EXPECT_EQ (m.currentPreset, before);
}

TEST_F (ManagerTest, MissingOrBrokenPresetFailsAndChangesNothing)
{
    writeUserPreset ("Gone.ptprs");
    writeUserPreset ("Broken.ptprs");
    writeUserPreset ("Alien.ptprs");
    auto& m = create();
    // The files are changed after the scan, so the list still holds them: one deleted, one cut off
    // mid-XML, and one that is valid XML but no property list.
    userPresets().getChildFile ("Gone.ptprs").deleteFile();
    userPresets().getChildFile ("Broken.ptprs").replaceWithText ("<plist><dict><key>Output");
    userPresets().getChildFile ("Alien.ptprs").replaceWithText ("<just-a-root/>");

    // A hand-set value and a set modified flag reveal whether a failed load wrote anything back.
    delegate.state.getChildWithProperty ("id", "OutputGain").setProperty ("value", 7.5, nullptr);
    m.presetModified = true;
    const int applied = delegate.applyCount;
    auto* current = m.currentPreset;
    auto* selected = m.selectedPreset;

    for (const char* name : { "GONE", "BROKEN", "ALIEN" })
    {
        EXPECT_FALSE (m.loadPreset (find (name))) << name;
        EXPECT_EQ (delegate.applyCount, applied);
        EXPECT_EQ (valueOf (delegate.state, "OutputGain"), 7.5);
        EXPECT_EQ (m.currentPreset, current);
        EXPECT_EQ (m.selectedPreset, selected);
        EXPECT_TRUE (m.presetModified.load());
    }
}

TEST_F (ManagerTest, FilterByFolderCategoriesAndSearch)
{
    makeArchive();
    writeUserPreset ("My Arp 2.ptprs", { "mpe" });
    writeUserPreset ("Untagged.ptprs");
    std::atomic<int> visits { 0 };
    // The manager is created without initialising, so the visit counter can be attached before the
    // background category scan starts.
    auto& m = create (PresetSource::Archive, false);
    m.categoryScanVisits = &visits;
    m.initialise (&delegate, nullptr, PresetFixtures::makeDefaultState());
    // The user presets' categories come from the background scan.
    ASSERT_TRUE (waitFor ([&] { return visits.load() >= (int) m.presets.size(); }));
    find ("BRIGHT TUNE")->setFavourite (true);

    struct Case
    {
        const char* directory;
        std::vector<juce::String> categories;
        const char* search;
        Names expected;
    };
    const Case cases[] = {
        { nullptr, {}, "", { "DEFAULT", "ARP STACK", "BRIGHT TUNE", "MY ARP 2", "PLAIN", "UNTAGGED" } },
        { "USER", {}, "", { "MY ARP 2", "UNTAGGED" } },
        { "FACTORY", {}, "", { "ARP STACK", "BRIGHT TUNE", "PLAIN" } },
        { "FAVOURITES", {}, "", { "BRIGHT TUNE" } },
        { nullptr, { "tune", "mpe" }, "", { "BRIGHT TUNE", "MY ARP 2" } },
        { nullptr, { "midi" }, "", { "ARP STACK" } },
        { nullptr, {}, "arp", { "ARP STACK", "MY ARP 2" } },
        { nullptr, {}, "ARP 2", { "MY ARP 2" } },
        { "USER", { "mpe" }, "arp", { "MY ARP 2" } },
        { "FACTORY", { "mpe" }, "", {} },
    };
    for (const auto& c : cases)
    {
        // The selection is reset for each case so that the previous case's directory does not leak
        // through. A null directory stands for ALL.
        m.selectedDirectory = nullptr;
        if (c.directory != nullptr)
            for (auto& d : m.directories)
                if (d->name == c.directory)
                    m.selectedDirectory = d.get();
        m.selectedCategories = c.categories;
        m.searchText = c.search;
        EXPECT_EQ (names (m.getFilteredPresets()), c.expected) << (c.directory ? c.directory : "ALL") << " / " << c.search;
    }
}

TEST_F (ManagerTest, AudioThreadOnlyTestsTheFlagAndTheMessageThreadRescans)
{
    makeArchive();
    auto& m = create();
    m.rescanPending = false;
    m.presetListChanged = false;
    // With nothing pending, the check returns false.
    EXPECT_FALSE (m.processPendingRescan());

    m.directoryChanged (m.directories.back().get());
    const int restores = delegate.restoreCount;
    // After directoryChanged, the audio-thread call reports a pending rescan but does not perform
    // it: the flag stays set and the state is not restored.
    EXPECT_TRUE (m.processPendingRescan());
    EXPECT_TRUE (m.rescanPending.load());
    EXPECT_EQ (delegate.restoreCount, restores);

    // While another thread holds the lock the audio thread's call still returns at once.
    {
        juce::WaitableEvent locked, release;
        // The helper thread holds presetLock until released. Both waits time out after 5 seconds,
        // so a hang fails the test instead of blocking forever.
        std::thread holder ([&] {
            const juce::ScopedLock sl (m.presetLock);
            locked.signal();
            release.wait (5000);
        });
        locked.wait (5000);
        // With the lock held elsewhere, the call still returns at once. If it blocked on the lock,
        // this line would not return until the holder gave up.
        EXPECT_TRUE (m.processPendingRescan());
        EXPECT_EQ (delegate.restoreCount, restores);
        release.signal();
        holder.join();
    }

    // The message-thread side does the work: it clears the pending flag, marks the list changed
    // and restores the state exactly once.
    m.performPendingRescan();
    EXPECT_FALSE (m.rescanPending.load());
    EXPECT_TRUE (m.presetListChanged.load());
    EXPECT_EQ (delegate.restoreCount, restores + 1);
}
