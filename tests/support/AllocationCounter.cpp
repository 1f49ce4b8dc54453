// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };
std::atomic<long> allocatedBytes { 0 };
std::atomic<long> freedBytes { 0 };

// Counts the call and the bytes asked for before allocating. A size of 0 is raised to 1 so that
// malloc still returns a distinct block, and a failed malloc throws bad_alloc.
void* countedAllocate (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
    {
        allocations.fetch_add (1, std::memory_order_relaxed);
        allocatedBytes.fetch_add ((long) size, std::memory_order_relaxed);
    }
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void countedFree (void* p) noexcept
{
    // Freed bytes come from malloc_usable_size, the block's real size, which can exceed the size
    // asked for. The freed total can therefore outgrow the allocated total.
    if (p != nullptr && counting.load (std::memory_order_relaxed))
        freedBytes.fetch_add ((long) malloc_usable_size (p), std::memory_order_relaxed);
    std::free (p);
}
} // namespace

namespace dktest
{
void startCountingAllocations()
{
    // The counters are zeroed before counting is switched on, so no earlier allocation leaks into
    // the new stretch.
    allocations = 0;
    allocatedBytes = 0;
    freedBytes = 0;
    counting = true;
}

long stopCountingAllocations()
{
    // Counting is switched off first, so the returned count excludes anything allocated after this
    // call.
    counting = false;
    return allocations.load();
}

long countedAllocatedBytes()
{
    return allocatedBytes.load();
}

long countedFreedBytes()
{
    return freedBytes.load();
}

long countProbeAllocation()
{
    startCountingAllocations();
    auto* probe = new int[4];
    // Passing probe into an empty asm with a memory clobber keeps the compiler from removing the
    // new[]/delete[] pair, so exactly one allocation should be counted.
    asm volatile(""
                 :
                 : "r"(probe)
                 : "memory");
    delete[] probe;
    return stopCountingAllocations();
}
} // namespace dktest

// Every allocation of the test executable goes through here; only the measured
// stretch counts.
void* operator new (std::size_t size)
{
    return countedAllocate (size);
}
void* operator new[] (std::size_t size)
{
    return countedAllocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocate (size);
    }
    catch (...)
    {
        // Any failure in countedAllocate becomes nullptr here, as the nothrow form requires.
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete (void* p) noexcept
{
    countedFree (p);
}
void operator delete[] (void* p) noexcept
{
    countedFree (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    // The size argument is ignored; freed bytes are measured from the block itself.
    countedFree (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    countedFree (p);
}
