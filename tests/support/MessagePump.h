// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the message thread's queue for a while, as a host's event loop does, in a build
// without modal loops.

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace juce
{
// JUCE's own dispatcher of one message (Linux); runDispatchLoopUntil needs modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace dktest
{
/** Dispatches messages on this (the message) thread until flag is set or the time-out. */
inline void pumpMessagesUntil (const std::atomic<bool>& flag, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! flag.load() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

/** Dispatches messages for ms milliseconds. */
inline void pumpMessages (int ms)
{
    const std::atomic<bool> never { false };
    pumpMessagesUntil (never, ms);
}
} // namespace dktest
