// SPDX-License-Identifier: GPL-3.0-or-later
// Fences timers and a preset manager destroyed on another thread while a callback runs on the message thread: the stop must wait for the callback to end, and no callback may follow it.
#include "ManagerFixture.h"
#include "support/MessagePump.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
/** A delegate whose favourites take a while to restore, reporting whether the manager's
    destruction finished under it. */
struct SlowDelegate : public FakeDelegate
{
    void restoreFavourites() override
    {
        entered = true;
        for (int i = 0; i < 50 && ! destroyed.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        destroyedDuringCallback = destroyed.load();
        left = true;
    }

    std::atomic<bool> entered { false }, left { false }, destroyed { false }, destroyedDuringCallback { false };
};

/** A manager of the fixture's archive, owned by the caller, with a rescan pending. */
PresetManager* makeRescanningManager (const juce::MemoryBlock& archive, FakeDelegate& delegate)
{
    auto* m = new PresetManager ("ptprs", archive.getData(), archive.getSize(), "Default", new PresetParser());
    delegate.manager = m;
    m->initialise (&delegate, nullptr, PresetFixtures::makeDefaultState());
    m->rescanPending = true;
    return m;
}
} // namespace

TEST_F (ManagerTest, DestroyedOnAnotherThreadItWaitsForARescanUnderWay)
{
    makeArchive();
    SlowDelegate slow;
    auto* m = makeRescanningManager (archive, slow);

    std::atomic<bool> deleted { false };
    std::thread destroyer ([&] {
        while (! slow.entered.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        delete m;
        slow.destroyed = true;
        deleted = true;
    });

    // The message thread runs the rescan and, with it, the slow callback.
    dktest::pumpMessagesUntil (deleted, 5000);
    destroyer.join();

    EXPECT_TRUE (slow.left.load());
    EXPECT_FALSE (slow.destroyedDuringCallback.load());

    // What the destruction left for the message thread goes quietly.
    dktest::pumpMessages (50);
}

TEST_F (ManagerTest, ManyManagersDestroyedOnOtherThreadsWhileTheirTimersRun)
{
    makeArchive();
    for (int round = 0; round < 3; ++round)
    {
        FakeDelegate quiet;
        auto* m = makeRescanningManager (archive, quiet);

        std::atomic<bool> deleted { false };
        std::thread destroyer ([&] {
            std::this_thread::sleep_for (std::chrono::milliseconds (90 + 7 * round));
            delete m;
            deleted = true;
        });
        dktest::pumpMessagesUntil (deleted, 5000);
        destroyer.join();
        const int restores = quiet.restoreCount;
        // Nothing of the manager is called once it is gone.
        dktest::pumpMessages (250);
        EXPECT_EQ (quiet.restoreCount, restores);
    }
}

TEST (DetachableTimer, StoppedOnAnotherThreadItWaitsForTheCallbackUnderWayAndNeverCallsAgain)
{
    std::atomic<int> calls { 0 };
    std::atomic<bool> inside { false }, stopped { false }, stoppedDuringCallback { false };
    DetachableTimer timer ([&] {
        inside = true;
        ++calls;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        if (stopped.load())
            stoppedDuringCallback = true;
    });
    timer.start (5);

    std::thread stopper ([&] {
        while (! inside.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        timer.stop();
        stopped = true;
    });
    dktest::pumpMessagesUntil (stopped, 5000);
    stopper.join();

    const int callsAtStop = calls.load();
    dktest::pumpMessages (100);
    EXPECT_FALSE (stoppedDuringCallback.load());
    EXPECT_EQ (calls.load(), callsAtStop);
    EXPECT_FALSE (timer.isRunning());
    timer.start (5); // a stopped timer stays stopped
    dktest::pumpMessages (50);
    EXPECT_EQ (calls.load(), callsAtStop);
}
