// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

/** One value handed from a listener callback (any thread) to the message thread's refresh:
    the latest value wins. A value posted while the refresh takes the slot is taken again on
    the next refresh, never lost. */
struct PendingValue
{
    void post (float v) noexcept
    {
        value.store (v, std::memory_order_relaxed);
        pending.store (true, std::memory_order_release);
    }

    bool take (float& v) noexcept
    {
        if (! pending.exchange (false, std::memory_order_acquire))
            return false;
        v = value.load (std::memory_order_relaxed);
        return true;
    }

    std::atomic<float> value { 0.0f };
    std::atomic<bool> pending { false };
};
