// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace dktest
{
// support/AllocationCounter.cpp replaces the global operator new/delete of the test
// executable it is compiled into (once per executable); these count what passes through.

/** Sets the count to zero and counts every allocation from now on. */
void startCountingAllocations();

/** Stops counting and returns the allocations counted since the start. */
long stopCountingAllocations();

/** The bytes asked for, and the bytes handed back (as the allocator sized their blocks),
    since the last start; counting goes on. */
long countedAllocatedBytes();
long countedFreedBytes();

/** Proves the replacement sees allocations: counts one probe allocation alone and returns
    what was counted (1 when it works). Counting is stopped afterwards. */
long countProbeAllocation();
} // namespace dktest
