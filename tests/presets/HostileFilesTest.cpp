// SPDX-License-Identifier: GPL-3.0-or-later
// Fences what odd files and folders did to the preset library: FIFOs and devices that hung or killed the host, huge user presets read at every construction, packs shadowing fixed folders, stale temporaries, saves that cannot load back.
#include "ManagerFixture.h"
#include "support/LogCapture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The parent folder is created first because mkfifo does not create folders. The pipe is left in
// place for the scan to meet.
void makeFifo (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
}

void linkToDevice (const juce::File& link, const char* device)
{
    link.getParentDirectory().createDirectory();
    // The true flag overwrites any existing file at the link's path.
    ASSERT_TRUE (juce::File (device).createSymbolicLink (link, true));
}

PresetDirectory* directoryNamed (PresetManager& m, const juce::String& name)
{
    for (auto& d : m.directories)
        if (d->name == name)
            return d.get();
    return nullptr;
}

/** A file or folder left in a folder, two hours old or fresh, and whether a scan must remove it. */
struct Leftover
{
    // name is taken relative to the folder being cleaned.
    const char* name;
    // A folder leftover gets one file inside, so removing it means removing a folder that is not
    // empty.
    bool folder;
    bool old;
    bool removed;
};

void expectLeftoversCleaned (const juce::File& folder, std::initializer_list<Leftover> leftovers, const std::function<void()>& scan)
{
    folder.createDirectory();
    const auto twoHoursAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (2);
    for (const auto& l : leftovers)
    {
        const auto item = folder.getChildFile (l.name);
        if (l.folder)
            item.createDirectory();
        (l.folder ? item.getChildFile ("Alpha.ptprs") : item).replaceWithText ("partial");
        // The time is set last because writing the file, or the child file inside a folder, would
        // refresh it.
        item.setLastModificationTime (l.old ? twoHoursAgo : juce::Time::getCurrentTime());
    }
    scan();
    for (const auto& l : leftovers)
        EXPECT_EQ (folder.getChildFile (l.name).exists(), ! l.removed) << l.name;
}

/** A readable preset of exactly the given size: its text padded with spaces between elements. */
juce::String presetOfSize (size_t bytes)
{
    const auto text = presetText ({ "tune" }, 1.0);
    const auto end = text.lastIndexOf ("</plist>");
    // The spaces go just before </plist>. The padding is the requested size minus the text's UTF-8
    // size, so the bytes argument must be at least the unpadded size.
    return text.substring (0, end) + juce::String::repeatedString (" ", (int) (bytes - text.getNumBytesAsUTF8())) + text.substring (end);
}

bool waitForVisits (std::atomic<int>& visits, int wanted)
{
    // This polls every 10 ms, up to 1000 times, so about ten seconds.
    for (int i = 0; i < 1000 && visits.load() < wanted; ++i)
        juce::Thread::sleep (10);
    return visits.load() >= wanted;
}
} // namespace

TEST_F (ManagerTest, FifosAndDevicesAmongPresetFilesAreNotRead)
{
    writeUserPreset ("Good.ptprs");
    makeFifo (userPresets() / "Pipe.ptprs");
    linkToDevice (userPresets() / "Zero.ptprs", "/dev/zero");
    makeFifo (legacyFolder() / "Old Pipe.ptprs");

    const auto pack = temp / "user" / "Packs" / "Vocal";
    pack.createDirectory();
    (pack / "Alpha.ptprs").replaceWithText (presetText ({ "tune" }, 1.0));
    makeFifo (pack / "Pipe.ptprs");
    makeFifo (pack / "packInfo.plist");
    linkToDevice (pack / "packImage.png", "/dev/zero");

    std::atomic<int> visits { 0 };
    // init is false so the visit counter can be attached before initialise starts the background
    // category scan.
    auto& m = create (PresetSource::Archive, false);
    m.categoryScanVisits = &visits;
    m.initialise (&delegate, nullptr, PresetFixtures::makeDefaultState());

    // Only the three regular files are listed, with the pack preset before the user one. Every
    // pipe and device link is skipped.
    EXPECT_EQ (allNames(), Names ({ "DEFAULT", "ALPHA", "GOOD" }));
    auto* vocal = directoryNamed (m, "VOCAL");
    ASSERT_NE (vocal, nullptr);
    // Neither the pack picture linked to /dev/zero nor the pipe standing in for packInfo.plist may
    // fill the pack's data.
    EXPECT_EQ (vocal->imageData.getSize(), 0u);
    EXPECT_TRUE (vocal->packInfo.packName.isEmpty());

    // The background scan gets through as well, and unloading does not wait on a pipe.
    EXPECT_TRUE (waitForVisits (visits, 3));
    // The reset must return while pipes are still present.
    manager.reset();
}

TEST_F (ManagerTest, UserPresetsFarLargerThanAnySaveAreLeftOutUnreadAndLogged)
{
    constexpr auto cap = PresetManager::maxUserPresetBytes;
    userPresets().createDirectory();
    (userPresets() / "At Cap.ptprs").replaceWithText (presetOfSize (cap));
    (userPresets() / "Over Cap.ptprs").replaceWithText (presetOfSize (cap + 1));
    (userPresets() / "Huge.ptprs").replaceWithText (presetOfSize (4 * 1024 * 1024));
    (legacyFolder() / "Old Huge.ptprs").replaceWithText (presetOfSize (cap + 1));

    LogCapture log;
    create();
    // A preset of exactly cap bytes is kept, and one byte over is refused. This also applies to
    // the legacy folder at the user folder's root.
    EXPECT_EQ (allNames(), Names ({ "DEFAULT", "AT CAP" }));
    for (const char* name : { "Over Cap.ptprs", "Huge.ptprs", "Old Huge.ptprs" })
        EXPECT_TRUE (log.text().contains (name)) << name;
    EXPECT_FALSE (log.text().contains ("At Cap.ptprs"));
}

TEST_F (ManagerTest, PackPresetsAreListedUnderTheUserPresetCapWithoutBeingRead)
{
    // Pack folders were read in full at every construction, whatever their files' sizes.
    constexpr auto cap = PresetManager::maxUserPresetBytes;
    const auto pack = temp / "user" / "Packs" / "Big";
    ASSERT_TRUE (pack.createDirectory());
    (pack / "At Cap.ptprs").replaceWithText (presetOfSize (cap));
    (pack / "Over Cap.ptprs").replaceWithText (presetOfSize (cap + 1));
    (pack / "Huge.ptprs").replaceWithText (presetOfSize (4 * 1024 * 1024));

    LogCapture log;
    auto& m = create (PresetSource::Archive, false);
    // No background scan: whatever categories a preset has, construction read them.
    m.keepRunning = false;
    m.initialise (&delegate, nullptr, PresetFixtures::makeDefaultState());
    EXPECT_EQ (allNames(), Names ({ "DEFAULT", "AT CAP" }));
    for (const char* name : { "Over Cap.ptprs", "Huge.ptprs" })
        EXPECT_EQ (log.count (name), 1) << name;
    EXPECT_EQ (log.count ("At Cap.ptprs"), 0);
    // Empty categories show that At Cap was listed without being read.
    EXPECT_TRUE (find ("AT CAP")->categories.empty());

    // Nor does a rescan that lists a new one read it, nor one over the cap.
    (pack / "Later.ptprs").replaceWithText (presetText ({ "tune" }, 1.0));
    (pack / "Later Huge.ptprs").replaceWithText (presetOfSize (cap + 1));
    m.rescanPending = true;
    // Setting the flag and calling the rescan directly runs it on this thread, without waiting for
    // a timer.
    m.performPendingRescan();
    ASSERT_NE (find ("LATER"), nullptr);
    EXPECT_TRUE (find ("LATER")->categories.empty());
    EXPECT_EQ (find ("LATER HUGE"), nullptr);
    EXPECT_EQ (log.count ("Later Huge.ptprs"), 1);

    // A listed preset that grew past the cap since is refused like a user preset.
    (pack / "At Cap.ptprs").replaceWithText (presetOfSize (cap + 1));
    // The size is checked again at load time, not only when the folder is listed.
    EXPECT_FALSE (m.loadPreset (find ("AT CAP")));
}

TEST_F (ManagerTest, PackPresetsGetTheirCategoriesFromTheBackgroundScan)
{
    const auto pack = temp / "user" / "Packs" / "Zed";
    ASSERT_TRUE (pack.createDirectory());
    (pack / "Z One.ptprs").replaceWithText (presetText ({ "tune" }, 1.0));
    auto& m = create();
    EXPECT_TRUE (waitFor ([&] {
        // The lock is held while reading categories because the background scan writes them.
        const juce::ScopedLock sl (m.presetLock);
        return find ("Z ONE")->categories == Names { "tune" };
    }));

    // One added by a rescan too.
    (pack / "Z Two.ptprs").replaceWithText (presetText ({ "double" }, 1.0));
    m.rescanPending = true;
    m.performPendingRescan();
    ASSERT_NE (find ("Z TWO"), nullptr);
    EXPECT_TRUE (waitFor ([&] {
        const juce::ScopedLock sl (m.presetLock);
        return find ("Z TWO")->categories == Names { "double" };
    }));
}

TEST_F (ManagerTest, SaveOverTheUserPresetCapFails)
{
    auto& m = create();
    // About 300 KB of parameters: within what any outside XML may be, over the user preset cap.
    for (int i = 0; i < 2000; ++i)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", juce::String::repeatedString ("Junk", 30) + juce::String (i), nullptr);
        child.setProperty ("value", 1.0, nullptr);
        delegate.state.appendChild (child, nullptr);
    }
    // No file may be written when the save fails.
    EXPECT_FALSE (m.saveUserPreset ("Big", {}));
    EXPECT_FALSE ((userPresets() / "Big.ptprs").exists());
}

TEST_F (ManagerTest, FactoryPackPictureThatIsADeviceIsLeftOut)
{
    const auto pack = temp / "factory" / "Presets" / "Bright";
    pack.createDirectory();
    (pack / "One.ptprs").replaceWithText (presetText ({}, 1.0));
    makeFifo (pack / "Two.ptprs");
    linkToDevice (pack / "packImage.png", "/dev/zero");

    // Factory presets come from temp/factory on disk instead of the archive.
    auto& m = create (PresetSource::FactoryFolder);
    EXPECT_EQ (allNames(), Names ({ "DEFAULT", "ONE" }));
    auto* bright = directoryNamed (m, "BRIGHT");
    ASSERT_NE (bright, nullptr);
    EXPECT_EQ (bright->imageData.getSize(), 0u);
}

TEST_F (ManagerTest, PacksNamedAfterFixedFoldersAreRefused)
{
    const auto packs = temp / "user" / "Packs";
    // Three names match fixed folders in different letter cases, and only Real is an ordinary pack
    // name.
    for (const char* folder : { "User", "FAVOURITES", "all", "Real" })
    {
        (packs / folder).createDirectory();
        (packs / folder).getChildFile (juce::String (folder) + " Preset.ptprs").replaceWithText (presetText ({}, 1.0));
    }
    archive = ArchiveBuilder()
                  .add ("Presets/")
                  .add ("Presets/Favourites/")
                  .add ("Presets/Favourites/Sneaky.ptprs", presetText ({}, 1.0))
                  .add ("Presets/Factory/")
                  .add ("Presets/Factory/Fine.ptprs", presetText ({}, 1.0))
                  .build();
    auto& m = create();

    Names directoryNames;
    for (auto& d : m.directories)
        directoryNames.push_back (d->name);
    // The fixed folders appear once each, in order, followed by the factory folder and then the
    // one accepted pack. Neither the refused packs nor the archive's Favourites folder adds a
    // directory.
    EXPECT_EQ (directoryNames, Names ({ "ALL", "USER", "FAVOURITES", "FACTORY", "REAL" }));
    // Sneaky and the presets of the refused packs are not listed.
    EXPECT_EQ (allNames(), Names ({ "DEFAULT", "FINE", "REAL PRESET" }));

    for (const char* fixed : { "USER", "FAVOURITES" })
    {
        m.selectedDirectory = directoryNamed (m, fixed);
        // With no user presets and no marks, both fixed folders must show nothing; a refused
        // pack's preset leaking in would fail here.
        EXPECT_TRUE (m.getFilteredPresets().empty()) << fixed;
    }
}

TEST_F (ManagerTest, StaleTemporariesOfAnInterruptedSaveAreRemoved)
{
    // Old hidden .ptprs.tmp and .ptprs.tmp2 files are removed. A fresh one, a hidden .tmp that is
    // not a preset's, and an unhidden one are kept.
    expectLeftoversCleaned (userPresets(), { { ".My Lead.ptprs.tmp", false, true, true }, { ".My Lead.ptprs.tmp2", false, true, true }, { ".Fresh.ptprs.tmp", false, false, false }, { ".notes.tmp", false, true, false }, { "Keep.ptprs.tmp", false, true, false } },
                            [this] { create(); });
}

TEST_F (ManagerTest, SaveThatCouldNotBeLoadedBackFails)
{
    // This is the file that a failed overwrite must leave untouched.
    writeUserPreset ("Big.ptprs", {}, 3.0);
    const auto before = (userPresets() / "Big.ptprs").loadFileAsString();
    auto& m = create();

    // A state so large that its preset file would be refused when loaded.
    const auto longName = juce::String::repeatedString ("Junk", 640);
    for (int i = 0; i < 2000; ++i)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", longName + juce::String (i), nullptr);
        child.setProperty ("value", 1.0, nullptr);
        delegate.state.appendChild (child, nullptr);
    }
    // The save fails both when overwriting and under a new name.
    EXPECT_FALSE (m.saveUserPreset ("Big", {}, true));
    EXPECT_FALSE (m.saveUserPreset ("Bigger", {}));
    EXPECT_EQ ((userPresets() / "Big.ptprs").loadFileAsString(), before);
    EXPECT_FALSE ((userPresets() / "Bigger.ptprs").exists());
}

TEST_F (ManagerTest, StaleLeftoversOfAnInterruptedDownloadAreRemoved)
{
    // Old download archives, staging folders and previous folders are removed. A fresh download
    // and an unrelated file are kept.
    expectLeftoversCleaned (temp / "user" / ".downloads", { { "VOCAL-download.zip", false, true, true }, { "staging-VOCAL", true, true, true }, { "previous-VOCAL2", true, true, true }, { "BASS-download.zip", false, false, false }, { "readme.txt", false, true, false } },
                            [this] { create(); });
}
