// SPDX-License-Identifier: GPL-3.0-or-later
// Fences what the browser shows of packs: a running download's status and progress from a local
// server, and an installed pack's presets in the browser.
#include "core/processor/PitchProcessor.h"
#include "editor/PluginHeader.h"
#include "editor/PresetActions.h"
#include "presets/PresetDirectory.h"
#include "presets/PresetDownloadQueue.h"
#include "presets/PresetFolders.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>

using dktest::LoopbackHttpServer;
using dktest::ZipWriter;

namespace
{
// Loads a shipped preset's text so the test pack holds a real preset file. Two parent steps lead
// to the source root, where resources/presets holds the .ptprs files.
juce::String factoryPresetText (const char* name)
{
    // DK_TEST_DATA is tests/data of the source tree.
    const auto source = juce::File (juce::String (std::getenv ("DK_TEST_DATA"))).getParentDirectory().getParentDirectory();
    return source.getChildFile ("resources/presets").getChildFile (juce::String (name) + ".ptprs").loadFileAsString();
}
} // namespace

TEST (PackView, ShowsQueuedThenProgressThenInstalled)
{
    TempFolder root;
    ScopedEnv user (DK_USER_FOLDER_ENV, (root / "user").getFullPathName());
    (root / "user").createDirectory();

    // The archive holds one preset padded to about 48 KB, plus the pack info. That is enough bytes
    // that the download cannot finish in one piece.
    std::string body = ZipWriter()
                           .add ("Alpha.ptprs", "<plist>" + std::string (48 * 1024, ' ') + "</plist>")
                           .add ("packInfo.plist", "<plist>info</plist>")
                           .build();
    LoopbackHttpServer server;
    // The server drips the body in 4096-byte chunks with 15 ms between them. The transfer
    // therefore spans many of the loop's 5 ms ticks, and partial progress can be seen.
    LoopbackHttpServer::Response slow;
    slow.body = body;
    slow.chunkBytes = 4096;
    slow.dripDelayMs = 15;
    server.setRoute ("/packs/pack.zip", slow);

    const auto folder = (root / "factory").getChildFile ("Slow Pack");
    folder.createDirectory();
    PresetDirectory pack (folder);
    pack.packInfo.packageURL = juce::URL (juce::String (server.url ("/packs/pack.zip")));
    Preset alpha (folder.getChildFile ("Alpha.ptprs"), "ALPHA", &pack, {}, {});

    PresetDownloadQueue queue;
    OnlineSettings settings;
    settings.packBaseAddress = juce::String (server.url ("/packs/"));
    // The settings point the queue at the loopback server and allow plain HTTP to it.
    settings.allowLoopbackHttp = true;
    queue.setSettings (settings);

    PluginHeader header (nullptr, {}, {}, {}, true, "dvrkkalune");
    auto& view = header.presetBrowser->packInfoView;
    view.setSize (300, 400);
    // The download is requested before the view gets the pack, so the view opens on a running
    // download: a status bar and no action button.
    pack.requestDownload (queue);
    view.setDirectory (&pack);
    EXPECT_TRUE (view.statusBar.isVisible());
    EXPECT_FALSE (view.actionButton.isVisible());

    // The header copies the download thread's progress into the bar on every tick.
    std::vector<float> seen;
    // Polls for at most 20 seconds, so a stalled download fails the assertions below instead of
    // hanging the test.
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        header.update();
        seen.push_back (view.statusBar.progress);
        {
            // The download thread writes the status, so it is read under the pack's lock. The loop
            // stops as soon as the status leaves requested.
            const juce::ScopedLock sl (pack.lock);
            if (pack.packInfo.downloadStatus != PackDownloadStatus::requested)
                break;
        }
        juce::Thread::sleep (5);
    }
    ASSERT_EQ (pack.packInfo.downloadStatus, 3);
    EXPECT_TRUE (std::any_of (seen.begin(), seen.end(), [] (float p) { return p > 0.0f && p < 1.0f; }))
        << "a partial download shows as a partly filled bar";
    // Every sampled bar value is kept. Sorted order means no tick showed less progress than the
    // tick before it.
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end())) << "progress never runs backwards";

    // Setting the directory again makes the view rebuild from the finished status.
    view.setDirectory (&pack);
    EXPECT_FALSE (view.statusBar.isVisible()) << "installed: no bar, no state button";
    EXPECT_FALSE (view.actionButton.isVisible());
    // Shuts the queue down while the pack, server and folders it may still touch are alive.
    queue.shutdown();
}

TEST (PackView, InstalledPackAppearsInTheBrowser)
{
    ScratchProductFolders folders;
    auto& temp = folders.temp;
    PitchProcessor processor;
    PluginHeader header (nullptr, {}, {}, {}, false, "dvrkkalune");
    header.presetBrowser->setSize (1200, 500);
    PresetActions actions (processor, header);
    actions.attach();

    // What a finished download leaves behind.
    const auto packFolder = (temp / "user").getChildFile ("Packs/Night Pack");
    ASSERT_TRUE (packFolder.createDirectory());
    ASSERT_TRUE (packFolder.getChildFile ("Moon Thirds.ptprs").replaceWithText (factoryPresetText ("Thirds Above")));
    auto& manager = processor.getPresetManager();
    // Signals a folder change, runs the rescan it schedules right away, then ticks the actions so
    // the browser's models take up the new pack.
    manager.directoryChanged (nullptr);
    manager.performPendingRescan();
    actions.tick();

    auto& browser = *header.presetBrowser;
    int row = -1;
    // Directory names are shown in upper case, so the folder Night Pack is looked for as NIGHT
    // PACK. If several match, the last one wins.
    for (size_t i = 0; i < browser.directoryModel.items.size(); ++i)
        if (browser.directoryModel.items[i]->name == "NIGHT PACK")
            row = (int) i;
    ASSERT_GE (row, 0) << "the pack is a directory of the browser";
    // Selecting the row fills the preset list with that directory's presets. The one file appears
    // as its file name in upper case.
    browser.directoryList.selectRow (row);
    ASSERT_EQ (browser.presetModel.items.size(), 1u);
    EXPECT_EQ (browser.presetModel.items[0]->name, "MOON THIRDS");
}
