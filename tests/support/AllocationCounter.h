#pragma once

#include <atomic>

namespace dktest
{
/** Replaces the global operator new/delete of the test executable that compiles
    support/AllocationCounter.cpp: while allocationCounting is set, every allocation
    adds one to allocationCount. Only one such source may be linked per executable. */
extern std::atomic<bool> allocationCounting;
extern std::atomic<long> allocationCount;
} // namespace dktest
