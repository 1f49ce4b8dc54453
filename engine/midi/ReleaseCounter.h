// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

/** The process-wide release counter: each voice that is let go takes the next value as
    its release stamp, so the voice released longest ago has the smallest stamp. Shared by
    every instance in the process; atomic because instances may run on different threads. */
uint32_t takeReleaseStamp() noexcept;
