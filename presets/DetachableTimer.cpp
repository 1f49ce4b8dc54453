// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/DetachableTimer.h"

struct DetachableTimer::Ticker : public juce::Timer
{
    explicit Ticker (std::function<void()> fn) : callback (std::move (fn)) {}

    void timerCallback() override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (callback != nullptr)
            callback();
    }

    std::mutex mutex;
    std::function<void()> callback;
};

DetachableTimer::DetachableTimer (std::function<void()> callback)
    : ticker (std::make_shared<Ticker> (std::move (callback)))
{
}

DetachableTimer::~DetachableTimer()
{
    stop();

    // The message thread may hold the ticker's address between taking it from the timer
    // queue and calling it: it is deleted there, after any such call. Without a message
    // manager no timer runs at all.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && ! messageManager->isThisTheMessageThread())
        juce::MessageManager::callAsync ([last = std::move (ticker)] {});
}

void DetachableTimer::start (int intervalMs)
{
    const std::lock_guard<std::mutex> lock (ticker->mutex);
    if (ticker->callback != nullptr)
        ticker->startTimer (intervalMs);
}

void DetachableTimer::stop()
{
    ticker->stopTimer();
    // Waits for a callback under way; the callback is dropped with the lock held, so a
    // call already taken from the queue finds nothing to run.
    const std::lock_guard<std::mutex> lock (ticker->mutex);
    ticker->callback = nullptr;
}

bool DetachableTimer::isRunning() const
{
    return ticker->isTimerRunning();
}
