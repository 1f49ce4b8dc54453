// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/midi/ReleaseCounter.h"

#include <atomic>

// Every call, from any instance or thread, draws from this one counter.
uint32_t takeReleaseStamp() noexcept
{
    static std::atomic<uint32_t> counter { 0 };
    // Relaxed order is enough here, since each call still gets its own value, one above the
    // previous one.
    return counter.fetch_add (1, std::memory_order_relaxed);
}
