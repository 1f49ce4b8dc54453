// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the start-up update check: an unreachable or stalled service must not hold up constructing or destroying an instance.
#include "core/processor/PitchProcessor.h"
#include "presets/PresetFolders.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

using dktest::LoopbackHttpServer;

namespace
{
// Points the instance's update service at the given addresses for the test's lifetime, and
// its settings and preset folders at a temporary folder.
struct UpdateServiceEnvironment
{
    UpdateServiceEnvironment (const std::string& version, const std::string& notice)
        : home ("HOME", root.folder.getFullPathName()),
          user (DK_USER_FOLDER_ENV, (root / "user").getFullPathName())
    {
        ::setenv (OnlineSettings::versionVariable, version.c_str(), 1);
        ::setenv (OnlineSettings::noticeVariable, notice.c_str(), 1);
        ::setenv (OnlineSettings::loopbackVariable, "1", 1);
    }
    ~UpdateServiceEnvironment()
    {
        ::unsetenv (OnlineSettings::versionVariable);
        ::unsetenv (OnlineSettings::noticeVariable);
        ::unsetenv (OnlineSettings::loopbackVariable);
    }

    TempFolder root;
    ScopedEnv home, user;
};

// Constructs and destroys one instance on another thread; false when that did not end in time.
bool instanceLivesAndDiesWithin (std::chrono::seconds bound, std::function<void (PitchProcessor&)> whileAlive = {})
{
    auto task = std::async (std::launch::async, [whileAlive] {
        auto processor = std::make_unique<PitchProcessor>();
        if (whileAlive)
            whileAlive (*processor);
        processor.reset();
    });
    if (task.wait_for (bound) != std::future_status::ready)
    {
        task.wait();
        return false;
    }
    return true;
}
} // namespace

TEST (StartupUpdateCheck, AsksTheServiceAndKeepsTheAnswers)
{
    LoopbackHttpServer server;
    LoopbackHttpServer::Response version;
    version.body = "1.3.0\n";
    LoopbackHttpServer::Response notice;
    notice.body = "https://dorvik.invalid/news";
    server.setRoute ("/v", version);
    server.setRoute ("/n", notice);
    UpdateServiceEnvironment environment (server.url ("/v"), server.url ("/n"));

    PitchProcessor processor;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (processor.getUpdateNotice().isEmpty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    EXPECT_EQ (processor.getLatestVersion(), "1.3.0\n");
    EXPECT_EQ (processor.getUpdateNotice(), "https://dorvik.invalid/news");
    const std::vector<std::string> expected { "/v?product=dvrkkalune", "/n?product=dvrkkalune" };
    EXPECT_EQ (server.requests(), expected);
}

TEST (StartupUpdateCheck, UnreachableServiceLeavesEmptyAnswers)
{
    const auto base = "http://127.0.0.1:" + std::to_string (LoopbackHttpServer::closedPort());
    UpdateServiceEnvironment environment (base + "/v", base + "/n");
    EXPECT_TRUE (instanceLivesAndDiesWithin (std::chrono::seconds (20), [] (PitchProcessor& p) {
        EXPECT_TRUE (p.getLatestVersion().isEmpty());
    }));
}

TEST (StartupUpdateCheck, StalledServiceDoesNotHoldUpDestruction)
{
    LoopbackHttpServer server;
    server.stallRoutes ({ "/v", "/n" });
    UpdateServiceEnvironment environment (server.url ("/v"), server.url ("/n"));

    // Destroyed while the first request hangs: the cancel ends it instead of a time-out per request.
    // Left to their time-outs the two requests would hold destruction for twice the time-out.
    EXPECT_TRUE (instanceLivesAndDiesWithin (std::chrono::seconds (5), [&] (PitchProcessor&) {
        EXPECT_TRUE (server.waitForRequests (1));
    }));
    EXPECT_EQ (server.requests().size(), 1u);
}
