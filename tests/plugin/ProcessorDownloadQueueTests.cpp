// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the processor's download queue: an instance destroyed during a pack download must return promptly and leave no half-written pack.
#include "core/processor/PitchProcessor.h"
#include "presets/PresetDirectory.h"
#include "presets/PresetFolders.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using dktest::LoopbackHttpServer;

TEST (ProcessorDownloadQueue, DestroyingTheInstanceMidDownloadIsPromptAndClean)
{
    TempFolder root;
    // Home and user folders point into the temporary folder, so any pack or staging files land
    // where the checks below look.
    ScopedEnv home ("HOME", root.folder.getFullPathName());
    ScopedEnv user (DK_USER_FOLDER_ENV, (root / "user").getFullPathName());
    LoopbackHttpServer server;
    LoopbackHttpServer::Response stalled;
    // The server sends 70000 of the 200000 bytes and then stalls, leaving the transfer hanging
    // partway.
    stalled.body = std::string (200000, 'x');
    stalled.stallAfterBytes = 70000;
    server.setRoute ("/packs/vocal.zip", stalled);
    ScopedEnv pack (OnlineSettings::packVariable, juce::String (server.url ("/packs/")));
    ScopedEnv loopback (OnlineSettings::loopbackVariable, "1");

    const auto folder = root / "factory";
    folder.createDirectory();
    PresetDirectory directory (folder);
    directory.packInfo.packageURL = juce::URL ("vocal.zip");
    Preset missing (folder / "Missing.ptprs", "MISSING", &directory, {}, {});

    auto processor = std::make_unique<PitchProcessor>();
    // Output written during the download is captured so it does not reach the test log.
    testing::internal::CaptureStdout();
    directory.requestDownload (processor->getDownloadQueue());
    ASSERT_TRUE (server.waitForRequests (1));
    // Waits up to about five seconds for progress above zero, so the instance is destroyed while
    // data is arriving.
    for (int i = 0; i < 500 && directory.packInfo.downloadProgress.load() <= 0.0f; ++i)
        juce::Thread::sleep (10);

    // Destruction runs on another thread so its duration can be bounded; the wait below ensures it
    // has finished before the folders are checked.
    auto destroyed = std::async (std::launch::async, [&] { processor.reset(); });
    // Below the transfer's own time-out: the destruction cancels it.
    EXPECT_EQ (destroyed.wait_for (std::chrono::seconds (8)), std::future_status::ready);
    destroyed.wait();
    testing::internal::GetCapturedStdout();

    // No pack folder may appear and the staging folder must be empty, so nothing half-written is
    // left behind.
    EXPECT_FALSE ((root / "user" / "Packs" / "FACTORY").exists());
    EXPECT_EQ ((root / "user" / ".downloads").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_NE (directory.packInfo.downloadStatus, 3);
}
