// SPDX-License-Identifier: GPL-3.0-or-later
// Fences downloaded packs never reaching the preset list: the pack folders are read at start-up and after a finished download.
#include "ManagerFixture.h"
#include "presets/PresetDownloadQueue.h"
#include "support/LoopbackHttpServer.h"
#include "support/ZipWriter.h"

using dktest::LoopbackHttpServer;
using dktest::ZipWriter;

namespace
{
// A packInfo.plist naming the pack Vocal Pack, with packageURL as the archive's name; the queue
// fetches it from the base address set in the settings.
juce::String packInfoText (const char* packageURL)
{
    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n")
           + "<key>PackName</key>\n<string>Vocal Pack</string>\n"
           + "<key>PackageURL</key>\n<string>" + packageURL + "</string>\n</dict>\n</plist>\n";
}

// Linear search by exact name, returning nullptr when no directory has it; callers check with
// ASSERT_NE before use.
PresetDirectory* directoryNamed (PresetManager& manager, const juce::String& name)
{
    for (auto& d : manager.directories)
        if (d->name == name)
            return d.get();
    return nullptr;
}
} // namespace

using DownloadedPacks = ManagerTest;

// A pack folder under user/Packs is read at start-up: its .ptprs file is listed, the text file is
// not, and the .downloads folder gives neither a directory nor a preset.
TEST_F (DownloadedPacks, PackFoldersInTheUserFolderAreListedAtStartUp)
{
    const auto zed = temp / "user" / "Packs" / "Zed";
    zed.createDirectory();
    (zed / "Z One.ptprs").replaceWithText (presetText ({ "tune" }, 1.0));
    (zed / "notes.txt").replaceWithText ("not a preset");
    (temp / "user" / "Packs" / ".downloads").createDirectory();
    (temp / "user" / "Packs" / ".downloads" / "Hidden.ptprs").replaceWithText (presetText ({}, 1.0));
    makeArchive();
    auto& m = create();

    auto* directory = directoryNamed (m, "ZED");
    ASSERT_NE (directory, nullptr);
    EXPECT_EQ (directory->packInfo.type, DirectoryType::Pack);
    auto* preset = find ("Z ONE");
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->directory, directory);
    // The preset belongs to the ZED directory and carries ALL and ZED as folder tags.
    EXPECT_EQ (preset->folderTags, (Names { "ALL", "ZED" }));
    // From the background scan, as for user presets.
    EXPECT_TRUE (waitFor ([&] {
        // presetLock is taken on each poll, as the scan writes the categories from another thread.
        const juce::ScopedLock sl (m.presetLock);
        return preset->categories == Names { "tune" };
    }));
    EXPECT_EQ (find ("HIDDEN"), nullptr);
    EXPECT_EQ (directoryNamed (m, ".DOWNLOADS"), nullptr);
}

// The factory pack lists an empty Alpha.ptprs; the served archive holds a full Alpha, a new Beta
// and the plist.
TEST_F (DownloadedPacks, AFinishedDownloadAppearsInThePresetList)
{
    // A factory pack that lists Alpha without its content and can be downloaded.
    const auto vocal = temp / "factory" / "Presets" / "Vocal";
    vocal.createDirectory();
    (vocal / "packInfo.plist").replaceWithText (packInfoText ("vocal.zip"));
    (vocal / "Alpha.ptprs").create();

    LoopbackHttpServer server;
    LoopbackHttpServer::Response archive;
    archive.body = ZipWriter()
                       .add ("Alpha.ptprs", presetText ({ "double" }, 2.0).toStdString())
                       .add ("Beta.ptprs", presetText ({ "tune" }, 1.0).toStdString())
                       .add ("packInfo.plist", packInfoText ("vocal.zip").toStdString())
                       .build();
    server.setRoute ("/packs/vocal.zip", archive);

    auto& m = create (PresetSource::FactoryFolder);
    auto* pack = directoryNamed (m, "VOCAL");
    ASSERT_NE (pack, nullptr);
    ASSERT_NE (find ("ALPHA"), nullptr);
    // Beta exists only in the archive, so it is absent before the download.
    EXPECT_EQ (find ("BETA"), nullptr);

    PresetDownloadQueue queue;
    OnlineSettings settings;
    settings.packBaseAddress = juce::String (server.url ("/packs/"));
    // Without allowLoopbackHttp the queue would not fetch from the local test server.
    settings.allowLoopbackHttp = true;
    queue.setSettings (settings);

    testing::internal::CaptureStdout();
    // rescanPending is cleared first, so its later true value can only come from the finished
    // download.
    m.rescanPending = false;
    pack->requestDownload (queue);
    // Polls under the pack's lock up to 2000 times at 10 ms, about 20 s, until the status leaves
    // requested.
    for (int i = 0; i < 2000; ++i)
    {
        {
            const juce::ScopedLock sl (pack->lock);
            if (pack->packInfo.downloadStatus != PackDownloadStatus::requested)
                break;
        }
        juce::Thread::sleep (10);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ (pack->packInfo.downloadStatus, PackDownloadStatus::installed);

    // The owner was told; the message thread's rescan lists the new content.
    EXPECT_TRUE (m.rescanPending.load());
    m.presetListChanged = false;
    // The test calls performPendingRescan itself, and the rescan must raise presetListChanged.
    m.performPendingRescan();
    EXPECT_TRUE (m.presetListChanged.load());

    const auto installed = temp / "user" / "Packs" / "VOCAL";
    ASSERT_NE (find ("ALPHA"), nullptr);
    // Alpha now points at the installed copy under user/Packs/VOCAL, and Beta joins the same pack
    // directory.
    EXPECT_EQ (find ("ALPHA")->file, installed / "Alpha.ptprs");
    ASSERT_NE (find ("BETA"), nullptr);
    EXPECT_EQ (find ("BETA")->directory, pack);
    EXPECT_TRUE (waitFor ([&] {
        const juce::ScopedLock sl (m.presetLock);
        return find ("ALPHA")->categories == Names { "double" } && find ("BETA")->categories == Names { "tune" };
    }));

    // Filtering by the pack directory lists both presets, Alpha first.
    m.selectedDirectory = pack;
    EXPECT_EQ (names (m.getFilteredPresets()), (Names { "ALPHA", "BETA" }));

    // Complete now: a new request installs at once and fetches nothing.
    pack->requestDownload (queue);
    // A repeat request on a complete pack is installed without waiting, and the server has still
    // seen only the first request.
    EXPECT_EQ (pack->packInfo.downloadStatus, PackDownloadStatus::installed);
    EXPECT_EQ (server.requests().size(), 1u);
}
