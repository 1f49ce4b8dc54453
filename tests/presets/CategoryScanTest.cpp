// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the background category scan: results lost or stored into replaced presets, and a scan that outlives its manager.
#include "ManagerFixture.h"

#include <thread>

// Builds a factory pack holding one preset, a text file, a nested folder with its own preset, a
// packInfo.plist and an image, plus an empty Bare folder. Only ALPHA is expected beside DEFAULT,
// so neither the text file nor the preset one folder deeper is listed.
TEST_F (ManagerTest, FactoryFolderPacksAndTheirCategories)
{
    const auto packs = temp / "factory" / "Presets";
    (packs / "Vocal Pack").createDirectory();
    (packs / "Vocal Pack" / "Alpha.ptprs").replaceWithText (presetText ({ "Morph" }, 1.0));
    (packs / "Vocal Pack" / "notes.txt").replaceWithText ("ignored");
    (packs / "Vocal Pack" / "Deeper").createDirectory();
    (packs / "Vocal Pack" / "Deeper" / "Hidden.ptprs").replaceWithText (presetText ({}, 1.0));
    (packs / "Vocal Pack" / "packInfo.plist")
        .replaceWithText ("<plist><dict><key>PackName</key><string>Vocals</string><key>DorvikPack</key><true/></dict></plist>");
    (packs / "Vocal Pack" / "packImage.png").replaceWithText ("IMG");
    (packs / "Bare").createDirectory();

    // The visit counter lets the test wait for the background scan instead of sleeping a fixed
    // time. create is given false and initialise is called only after the counter is attached, so
    // visits from the scan's very start are counted.
    std::atomic<int> visits { 0 };
    auto& m = create (PresetSource::FactoryFolder, false);
    m.categoryScanVisits = &visits;
    m.initialise (&delegate, nullptr, PresetFixtures::makeDefaultState());

    EXPECT_EQ (allNames(), Names ({ "DEFAULT", "ALPHA" }));
    auto* alpha = find ("ALPHA");
    EXPECT_EQ (alpha->source, PresetSource::FactoryFolder);
    // Folder tags are ALL plus the pack folder's name, upper-cased.
    EXPECT_EQ (alpha->folderTags, Names ({ "ALL", "VOCAL PACK" }));

    // Directories are found by their upper-cased folder names.
    PresetDirectory* vocal = nullptr;
    PresetDirectory* bare = nullptr;
    for (auto& d : m.directories)
    {
        if (d->name == "VOCAL PACK")
            vocal = d.get();
        if (d->name == "BARE")
            bare = d.get();
    }
    ASSERT_NE (vocal, nullptr);
    ASSERT_NE (bare, nullptr);
    // The plist's PackName and maker key fill packName and makerPack, and packImage.png's bytes
    // are kept as they are; a folder with no plist still becomes a Pack with download status 0 and
    // an empty name.
    EXPECT_EQ (vocal->packInfo.packName, "Vocals");
    EXPECT_TRUE (vocal->packInfo.makerPack);
    EXPECT_EQ (vocal->imageData.toString(), "IMG");
    EXPECT_EQ (bare->packInfo.type, DirectoryType::Pack);
    EXPECT_EQ (bare->packInfo.downloadStatus, 0);
    EXPECT_TRUE (bare->packInfo.packName.isEmpty());
    // A maker's pack sorts before the others.
    EXPECT_EQ (m.directories.back().get(), bare);

    // The categories arrive only from the background scan.
    ASSERT_TRUE (waitFor ([&] { return visits.load() >= (int) m.presets.size(); }));
    // Categories are read under presetLock because the scan writes them from its own thread; the
    // file's Morph arrives lower-cased.
    const juce::ScopedLock sl (m.presetLock);
    EXPECT_EQ (alpha->categories, Names ({ "morph" }));
}

// With no factory folder on disk only DEFAULT is listed, and the manager does not create the
// folder.
TEST_F (ManagerTest, FactoryFolderThatIsMissingGivesNoPacksAndIsNotCreated)
{
    create (PresetSource::FactoryFolder);
    EXPECT_EQ (allNames(), Names ({ "DEFAULT" }));
    EXPECT_FALSE ((temp / "factory").exists());
}

// The wait for 3 visits matches the three listed presets, DEFAULT among them; a file with no
// categories ends with an empty list.
TEST_F (ManagerTest, ScanGivesUserPresetsTheirFileCategories)
{
    writeUserPreset ("Tagged.ptprs", { "Sequence" });
    writeUserPreset ("Empty.ptprs");
    std::atomic<int> visits { 0 };
    auto& m = create (PresetSource::Archive, false);
    m.categoryScanVisits = &visits;
    m.initialise (&delegate, nullptr, PresetFixtures::makeDefaultState());
    ASSERT_TRUE (waitFor ([&] { return visits.load() >= 3; }));
    const juce::ScopedLock sl (m.presetLock);
    EXPECT_EQ (find ("TAGGED")->categories, Names ({ "sequence" }));
    EXPECT_TRUE (find ("EMPTY")->categories.empty());
}

// 600 files make one pass long enough that destroying the manager lands in the middle of it.
TEST_F (ManagerTest, DestroyingTheManagerStopsTheScanPromptly)
{
    // Enough presets that a full pass takes seconds.
    userPresets().createDirectory();
    for (int i = 0; i < 600; ++i)
        userPresets().getChildFile ("P" + juce::String (i) + ".ptprs").replaceWithText (presetText ({ "tune" }, 1.0));

    std::atomic<int> visits { 0 };
    auto& m = create (PresetSource::Archive, false);
    m.categoryScanVisits = &visits;
    m.initialise (&delegate, nullptr, PresetFixtures::makeDefaultState());
    // One visit proves the scan has begun before the manager is destroyed.
    ASSERT_TRUE (waitFor ([&] { return visits.load() > 0; }));
    manager.reset();

    // The destructor waited for the task: no more visits happen, and the pass stopped early.
    const int afterDestruction = visits.load();
    // 50 ms gives a scan still running time to visit more; an unchanged count shows none did, and
    // fewer than 600 visits shows the pass ended early.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_EQ (visits.load(), afterDestruction);
    EXPECT_LT (afterDestruction, 600);
}

// A plist written on one line, with mixed-case categories and another key after the array.
TEST_F (ManagerTest, ScanKeepsTheCategoriesOfAOneLinePreset)
{
    userPresets().createDirectory();
    (userPresets() / "Flat.ptprs")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Categories</key>"
                          "<array><string>Harmonize</string><string>mpe</string></array><key>OutputGain</key><real>2</real></dict></plist>");
    std::atomic<int> visits { 0 };
    auto& m = create (PresetSource::Archive, false);
    m.categoryScanVisits = &visits;
    m.initialise (&delegate, nullptr, PresetFixtures::makeDefaultState());
    {
        // A rescan, as after a save, reads the file itself.
        const juce::ScopedLock sl (m.presetLock);
        // scanUserPresets runs under presetLock and reads the categories from the file, so they
        // are there before any background visit.
        m.scanUserPresets();
        EXPECT_EQ (find ("FLAT")->categories, Names ({ "harmonize", "mpe" }));
    }
    // The background scan, visiting DEFAULT and FLAT, must then leave those same categories in
    // place.
    ASSERT_TRUE (waitFor ([&] { return visits.load() >= 2; }));
    const juce::ScopedLock sl (m.presetLock);
    EXPECT_EQ (find ("FLAT")->categories, Names ({ "harmonize", "mpe" }));
}

// 151 presets, 150 of them tagged tune; the filter is chosen while the scan is still running, so
// fewer than 150 match at first.
TEST_F (ManagerTest, StoredCategoriesReachTheBrowserThroughTheListNoticeAtMostFourTimesASecond)
{
    userPresets().createDirectory();
    for (int i = 0; i < 150; ++i)
        userPresets().getChildFile ("Tuned " + juce::String (i) + ".ptprs").replaceWithText (presetText ({ "tune" }, 1.0));
    writeUserPreset ("Untagged.ptprs");

    std::atomic<int> notices { 0 };
    auto& m = create (PresetSource::Archive, false);
    m.categoryScanNotices = &notices;
    const auto start = std::chrono::steady_clock::now();
    m.initialise (&delegate, nullptr, PresetFixtures::makeDefaultState());
    {
        // A filter chosen at once, as the editor would, and its list built.
        const juce::ScopedLock sl (m.presetLock);
        // presetListChanged is cleared here, so a true value later can only come from the scan's
        // end.
        m.presetListChanged = false;
        m.selectedCategories = { "tune" };
        EXPECT_LT (m.getFilteredPresets().size(), 150u) << "this test needs the scan still running";
    }

    // The scan is the only background task, and waiting on it fixes the end state before the
    // checks.
    ASSERT_EQ (m.backgroundTasks.size(), 1u);
    m.backgroundTasks.front().wait();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_TRUE (m.presetListChanged.load()) << "the scan's end is announced";
    EXPECT_EQ (m.getFilteredPresets().size(), 150u);
    EXPECT_GE (notices.load(), 1);
    // The bound allows one notice plus one per full 250 ms elapsed: 600 ms allows 1 + 2 = 3.
    EXPECT_LE (notices.load(), 1 + (int) (elapsed / std::chrono::milliseconds (250))) << "one notice per 250 ms at most";
}

// A preset with no categories gives the scan nothing to store, so no notice is raised.
TEST_F (ManagerTest, AScanThatChangesNoCategoriesRaisesNoNotice)
{
    writeUserPreset ("Empty.ptprs");
    std::atomic<int> notices { 0 };
    auto& m = create (PresetSource::Archive, false);
    m.categoryScanNotices = &notices;
    m.initialise (&delegate, nullptr, PresetFixtures::makeDefaultState());
    // Waits on the task itself, since a count that must stay at 0 cannot be waited for.
    m.backgroundTasks.front().wait();
    EXPECT_EQ (notices.load(), 0);
}
