// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <mutex>

/** A periodic callback on the message thread whose owner may be destroyed on any thread.

    A juce::Timer stopped from another thread can still be called once more: its callback
    may already be on its way when stopTimer returns. Here the callback runs under a lock
    that stop() takes, so once stop() returns no callback is running and none will touch
    the owner again; the JUCE timer itself lives on until the message thread deletes it. */
class DetachableTimer
{
public:
    explicit DetachableTimer (std::function<void()> callback);
    /** Stops (see stop). */
    ~DetachableTimer();

    DetachableTimer (const DetachableTimer&) = delete;
    DetachableTimer& operator= (const DetachableTimer&) = delete;

    /** Any thread; does nothing after stop. */
    void start (int intervalMs);

    /** Ends the timer for good. Any thread but the callback's own: returns once a
        running callback has ended, and no callback runs afterwards. */
    void stop();

    bool isRunning() const;

private:
    struct Ticker;
    std::shared_ptr<Ticker> ticker;
};
