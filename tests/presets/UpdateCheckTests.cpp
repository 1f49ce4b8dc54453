// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the update check: a hanging or hostile update service must not hang the host or feed it unchecked text.
#include "presets/UpdateCheck.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using dktest::LoopbackHttpServer;

namespace
{
// Both addresses point at routes on the loopback server. allowLoopbackHttp is set because plain
// http is otherwise refused, as PlainHttpIsRefusedWithoutTheLoopbackSwitch shows.
OnlineSettings loopbackSettings (const LoopbackHttpServer& server)
{
    OnlineSettings s;
    s.versionAddress = server.url ("/version");
    s.noticeAddress = server.url ("/notice");
    s.allowLoopbackHttp = true;
    return s;
}

// Builds a canned response whose status defaults to 200.
LoopbackHttpServer::Response answer (std::string body, int status = 200)
{
    LoopbackHttpServer::Response r;
    r.status = status;
    r.body = std::move (body);
    return r;
}

// Runs the check on its own thread and reports whether it ended within the bound.
bool runsWithin (UpdateCheck& check, const OnlineSettings& settings, std::chrono::milliseconds bound,
                 std::function<void()> meanwhile = {})
{
    // std::launch::async forces a new thread. The lambda captures check and settings by reference,
    // which holds because the task is waited for on both return paths.
    auto task = std::async (std::launch::async, [&] { check.run (settings, "dvrkkalune"); });
    if (meanwhile)
        meanwhile();
    // If the bound passes first, the check is cancelled and then joined, so the thread never
    // outlives check or settings.
    const bool ended = task.wait_for (bound) == std::future_status::ready;
    if (! ended)
    {
        check.cancel();
        task.wait();
    }
    return ended;
}
} // namespace

// The version request goes first, then the notice request, each with the product passed to run
// added as a product query.
TEST (UpdateCheck, SendsTheTwoRequestsWithTheProductAndKeepsTheAnswers)
{
    LoopbackHttpServer server;
    server.setRoute ("/version", answer ("1.3.0\n"));
    server.setRoute ("/notice", answer ("https://dorvik.invalid/news"));

    UpdateCheck check;
    check.run (loopbackSettings (server), "dvrkkalune");

    // server.requests() records paths with their query strings, in the order the requests arrived.
    const std::vector<std::string> expected { "/version?product=dvrkkalune", "/notice?product=dvrkkalune" };
    EXPECT_EQ (server.requests(), expected);
    // The answer is kept as received, trailing line break included.
    EXPECT_EQ (check.getLatestVersion(), "1.3.0\n");
    EXPECT_EQ (check.getUpdateNotice(), "https://dorvik.invalid/news");
}

// A default OnlineSettings has empty addresses, so no request is sent and both results stay empty
// even with loopback allowed.
TEST (UpdateCheck, EmptyAddressesSwitchTheCheckOff)
{
    LoopbackHttpServer server;
    UpdateCheck check;
    OnlineSettings off;
    off.allowLoopbackHttp = true;
    check.run (off, "dvrkkalune");
    EXPECT_TRUE (server.requests().empty());
    EXPECT_TRUE (check.getLatestVersion().isEmpty());
    EXPECT_TRUE (check.getUpdateNotice().isEmpty());
}

// With the switch off, the loopback http addresses are refused before any connection, so the
// server sees no request.
TEST (UpdateCheck, PlainHttpIsRefusedWithoutTheLoopbackSwitch)
{
    LoopbackHttpServer server;
    server.setRoute ("/version", answer ("9.9.9"));
    server.setRoute ("/notice", answer ("https://dorvik.invalid/news"));
    auto settings = loopbackSettings (server);
    settings.allowLoopbackHttp = false;

    UpdateCheck check;
    check.run (settings, "dvrkkalune");
    EXPECT_TRUE (server.requests().empty());
    EXPECT_TRUE (check.getLatestVersion().isEmpty());
}

// name becomes the instance's suffix in the test name; version and notice are served on the two
// routes.
struct BadAnswerCase
{
    const char* name;
    LoopbackHttpServer::Response version;
    LoopbackHttpServer::Response notice;
};

class UpdateCheckBadAnswers : public ::testing::TestWithParam<BadAnswerCase>
{
};

// Both routes are still requested, so a bad version answer does not stop the notice request. Each
// bad answer must leave its result empty.
TEST_P (UpdateCheckBadAnswers, LeaveTheResultsEmpty)
{
    LoopbackHttpServer server;
    server.setRoute ("/version", GetParam().version);
    server.setRoute ("/notice", GetParam().notice);

    UpdateCheck check;
    check.run (loopbackSettings (server), "dvrkkalune");
    // Exactly two requests are expected for every case in the table.
    EXPECT_EQ (server.requests().size(), 2u);
    EXPECT_TRUE (check.getLatestVersion().isEmpty()) << check.getLatestVersion();
    EXPECT_TRUE (check.getUpdateNotice().isEmpty()) << check.getUpdateNotice();
}

namespace
{
// The response announces 400 bytes but carries a shorter body, so the answer ends before its
// announced length and must be rejected.
LoopbackHttpServer::Response cutShort (std::string body)
{
    auto r = answer (std::move (body));
    r.announcedLength = 400;
    return r;
}
} // namespace

// The cases cover error statuses, text that is neither a version nor an https link, other schemes,
// oversized bodies, cut-short bodies and line breaks inside the text. A single trailing break is
// accepted, as the first UpdateCheck case shows.
INSTANTIATE_TEST_SUITE_P (Table, UpdateCheckBadAnswers,
                          ::testing::Values (
                              BadAnswerCase { "NotFound", answer ("1.3.0", 404), answer ("https://dorvik.invalid/n", 404) },
                              BadAnswerCase { "ServerError", answer ("1.3.0", 500), answer ("https://dorvik.invalid/n", 503) },
                              BadAnswerCase { "NotAVersionNorALink", answer ("1.3.0; launch"), answer ("javascript:alert(1)") },
                              BadAnswerCase { "PlainHttpLink", answer ("v1.3"), answer ("http://dorvik.invalid/n") },
                              BadAnswerCase { "FileLink", answer ("1..3"), answer ("file:///etc/passwd") },
                              BadAnswerCase { "Oversized", answer (std::string (100000, '1')), answer ("https://dorvik.invalid/" + std::string (5000, 'a')) },
                              BadAnswerCase { "CutShort", cutShort ("1.3.0"), cutShort ("https://dorvik.invalid/n") },
                              BadAnswerCase { "EmbeddedLineBreak", answer ("1.3.0\nhttps://x"), answer ("https://dorvik.invalid/n\nsecond line") }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (UpdateCheck, UnreachableServerEndsPromptlyWithEmptyResults)
{
    OnlineSettings settings;
    // closedPort gives a port with nothing listening, so each connection is refused rather than
    // left waiting.
    const auto port = std::to_string (LoopbackHttpServer::closedPort());
    settings.versionAddress = "http://127.0.0.1:" + port + "/version";
    settings.noticeAddress = "http://127.0.0.1:" + port + "/notice";
    settings.allowLoopbackHttp = true;

    UpdateCheck check;
    // Ten seconds is far more than a refused connection takes, so only a check that waits on its
    // own would fail here.
    EXPECT_TRUE (runsWithin (check, settings, std::chrono::seconds (10)));
    EXPECT_TRUE (check.getLatestVersion().isEmpty());
    EXPECT_TRUE (check.getUpdateNotice().isEmpty());
}

TEST (UpdateCheck, StalledServerTimesOutOnItsOwn)
{
    LoopbackHttpServer server;
    // Both routes accept the request and never answer, so only the check's time-out can end each
    // request.
    server.stallRoutes ({ "/version", "/notice" });

    UpdateCheck check;
    // Two requests, each ended by the time-out of a few seconds.
    EXPECT_TRUE (runsWithin (check, loopbackSettings (server), std::chrono::seconds (25)));
    EXPECT_TRUE (check.getLatestVersion().isEmpty());
}

TEST (UpdateCheck, CancelEndsAStalledRequestAndSkipsTheRest)
{
    LoopbackHttpServer server;
    server.stallRoutes ({ "/version", "/notice" });

    UpdateCheck check;
    // Left to their time-outs the two requests would take at least twice the time-out.
    EXPECT_TRUE (runsWithin (check, loopbackSettings (server), std::chrono::milliseconds (5000), [&] {
        // The callback blocks until the first request reaches the server, then cancels the check
        // while that request stalls.
        ASSERT_TRUE (server.waitForRequests (1));
        check.cancel();
    }));
    // Only the version request was sent: cancelling ended it and skipped the notice request.
    EXPECT_EQ (server.requests().size(), 1u);
    EXPECT_TRUE (check.getUpdateNotice().isEmpty());
}

TEST (UpdateCheck, VersionsCompareNumerically)
{
    struct Case
    {
        const char* received;
        const char* own;
        bool newer;
    };
    const Case cases[] = {
        { "1.10.0", "1.2.2", true }, // not a text comparison
        { "1.2.10", "1.2.9", true },
        { "1.2.2", "1.2.2", false },
        { "1.2.1", "1.2.2", false },
        { "2", "1.9.9", true },
        { "1.2.2.1", "1.2.2", true },
        { "1.2", "1.2.0", false },
        { "1.3.0\n", "1.2.2", true },
        { "01.002.003", "1.2.2", true },
        { "99999999999999999999.0", "1.2.2", true }, // no overflow
        { "abc", "1.2.2", false },
        { "", "1.2.2", false },
        { "1.3.0-beta", "1.2.2", false },
        { "-1.3", "1.2.2", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UpdateCheck::isNewerVersion (c.received, c.own), c.newer) << c.received << " vs " << c.own;
}

// Only https links count as notice links. A user part, a space, plain http, other schemes and
// plain text are rejected, while a trailing line break is accepted.
TEST (UpdateCheck, OnlyHttpsNoticesAreLinks)
{
    EXPECT_TRUE (UpdateCheck::isNoticeLink ("https://dorvik.invalid/news?id=3"));
    EXPECT_TRUE (UpdateCheck::isNoticeLink ("https://dorvik.invalid/news\n"));
    EXPECT_FALSE (UpdateCheck::isNoticeLink ("http://dorvik.invalid/news"));
    EXPECT_FALSE (UpdateCheck::isNoticeLink ("http://127.0.0.1/news"));
    EXPECT_FALSE (UpdateCheck::isNoticeLink ("https://user@dorvik.invalid/"));
    EXPECT_FALSE (UpdateCheck::isNoticeLink ("https://dorvik.invalid/a b"));
    EXPECT_FALSE (UpdateCheck::isNoticeLink ("file:///etc/passwd"));
    EXPECT_FALSE (UpdateCheck::isNoticeLink ("Maintenance on Friday"));
    EXPECT_FALSE (UpdateCheck::isNoticeLink (""));
}
