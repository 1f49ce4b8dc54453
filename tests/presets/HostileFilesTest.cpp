// Fences what odd files and folders did to the preset library: FIFOs and devices that hung or killed the host, packs shadowing fixed folders, stale temporaries, saves that cannot load back.
#include "ManagerFixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
void makeFifo (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
}

void linkToDevice (const juce::File& link, const char* device)
{
    link.getParentDirectory().createDirectory();
    ASSERT_TRUE (juce::File (device).createSymbolicLink (link, true));
}

PresetDirectory* directoryNamed (PresetManager& m, const juce::String& name)
{
    for (auto& d : m.directories)
        if (d->name == name)
            return d.get();
    return nullptr;
}

bool waitForVisits (std::atomic<int>& visits, int wanted)
{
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
    (pack / "Alpha.ptprs").replaceWithText (presetText ({"tune"}, 1.0));
    makeFifo (pack / "Pipe.ptprs");
    makeFifo (pack / "packInfo.plist");
    linkToDevice (pack / "packImage.png", "/dev/zero");

    std::atomic<int> visits{0};
    auto& m = create (PresetSource::Archive, false);
    m.categoryScanVisits = &visits;
    m.initialise (&delegate, nullptr, PresetFixtures::makeDefaultState());

    EXPECT_EQ (allNames(), Names ({"DEFAULT", "ALPHA", "GOOD"}));
    auto* vocal = directoryNamed (m, "VOCAL");
    ASSERT_NE (vocal, nullptr);
    EXPECT_EQ (vocal->imageData.getSize(), 0u);
    EXPECT_TRUE (vocal->packInfo.packName.isEmpty());

    // The background scan gets through as well, and unloading does not wait on a pipe.
    EXPECT_TRUE (waitForVisits (visits, 3));
    manager.reset();
}

TEST_F (ManagerTest, FactoryPackPictureThatIsADeviceIsLeftOut)
{
    const auto pack = temp / "factory" / "Presets" / "Bright";
    pack.createDirectory();
    (pack / "One.ptprs").replaceWithText (presetText ({}, 1.0));
    makeFifo (pack / "Two.ptprs");
    linkToDevice (pack / "packImage.png", "/dev/zero");

    auto& m = create (PresetSource::FactoryFolder);
    EXPECT_EQ (allNames(), Names ({"DEFAULT", "ONE"}));
    auto* bright = directoryNamed (m, "BRIGHT");
    ASSERT_NE (bright, nullptr);
    EXPECT_EQ (bright->imageData.getSize(), 0u);
}

TEST_F (ManagerTest, PacksNamedAfterFixedFoldersAreRefused)
{
    const auto packs = temp / "user" / "Packs";
    for (const char* folder : {"User", "FAVOURITES", "all", "Real"})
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
    EXPECT_EQ (directoryNames, Names ({"ALL", "USER", "FAVOURITES", "FACTORY", "REAL"}));
    EXPECT_EQ (allNames(), Names ({"DEFAULT", "FINE", "REAL PRESET"}));

    for (const char* fixed : {"USER", "FAVOURITES"})
    {
        m.selectedDirectory = directoryNamed (m, fixed);
        EXPECT_TRUE (m.getFilteredPresets().empty()) << fixed;
    }
}

TEST_F (ManagerTest, StaleTemporariesOfAnInterruptedSaveAreRemoved)
{
    userPresets().createDirectory();
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::hours (2);
    const auto write = [&] (const char* name, juce::Time when)
    {
        const auto f = userPresets() / name;
        f.replaceWithText ("partial");
        f.setLastModificationTime (when);
        return f;
    };
    const auto stale = write (".My Lead.ptprs.tmp", old);
    const auto staleNumbered = write (".My Lead.ptprs.tmp2", old);
    const auto underWay = write (".Fresh.ptprs.tmp", juce::Time::getCurrentTime());
    const auto notOurs = write (".notes.tmp", old);
    const auto visible = write ("Keep.ptprs.tmp", old);

    create();
    EXPECT_FALSE (stale.exists());
    EXPECT_FALSE (staleNumbered.exists());
    EXPECT_TRUE (underWay.exists());
    EXPECT_TRUE (notOurs.exists());
    EXPECT_TRUE (visible.exists());
}

TEST_F (ManagerTest, SaveThatCouldNotBeLoadedBackFails)
{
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
    EXPECT_FALSE (m.saveUserPreset ("Big", {}, true));
    EXPECT_FALSE (m.saveUserPreset ("Bigger", {}));
    EXPECT_EQ ((userPresets() / "Big.ptprs").loadFileAsString(), before);
    EXPECT_FALSE ((userPresets() / "Bigger.ptprs").exists());
}

TEST_F (ManagerTest, StaleLeftoversOfAnInterruptedDownloadAreRemoved)
{
    const auto work = temp / "user" / ".downloads";
    work.createDirectory();
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::hours (2);
    const auto make = [&] (const char* name, bool folder, juce::Time when)
    {
        const auto f = work / name;
        if (folder)
        {
            f.createDirectory();
            (f / "Alpha.ptprs").replaceWithText ("partial");
        }
        else
        {
            f.replaceWithText ("partial");
        }
        f.setLastModificationTime (when);
        return f;
    };
    const auto archive = make ("VOCAL-download.zip", false, old);
    const auto staging = make ("staging-VOCAL", true, old);
    const auto previous = make ("previous-VOCAL2", true, old);
    const auto running = make ("BASS-download.zip", false, juce::Time::getCurrentTime());
    const auto other = make ("readme.txt", false, old);

    create();
    EXPECT_FALSE (archive.exists());
    EXPECT_FALSE (staging.exists());
    EXPECT_FALSE (previous.exists());
    EXPECT_TRUE (running.exists());
    EXPECT_TRUE (other.exists());
}
