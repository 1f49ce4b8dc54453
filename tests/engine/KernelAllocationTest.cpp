// Fences an engine that allocates on the audio thread once it has warmed up.
#include "engine/PitchDSPKernel.h"
#include "support/KernelHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };

void* countedAllocate (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Every allocation of this test executable goes through here; only the measured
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
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

TEST (KernelAllocation, NothingIsAllocatedAfterWarmUp)
{
    for (double rate : { 44100.0, 192000.0 })
        for (int block : { 64, 4096 })
        {
            PitchDSPKernel kernel;
            dktest::KernelHarness harness (kernel, rate, block);
            // Four voices with formant, stereo, correction and a changing scale.
            for (int v = 0; v < 4; ++v)
            {
                kernel.setParameterValue (79 + 11 * v, 1.0f, 0);
                kernel.setParameterValue (82 + 11 * v, (float) (3 * v - 4), 0);
                kernel.setParameterValue (84 + 11 * v, 2.0f, 0);
                kernel.setParameterValue (85 + 11 * v, 90.0f, 0);
            }
            kernel.setParameterValue (49, 31.0f, 0);
            const auto signal = dktest::voiceLike (180.0, rate, (size_t) rate, 40.0);
            size_t pos = 0;
            auto next = [&] {
                if (pos + (size_t) block > signal.size())
                    pos = 0;
                harness.process (signal.data() + pos, block);
                pos += (size_t) block;
            };
            for (int i = 0; i < 40; ++i)
                next();

            // The hook itself must see allocations.
            allocations = 0;
            counting = true;
            auto* probe = new int[4];
            asm volatile ("" : : "r"(probe) : "memory");
            delete[] probe;
            ASSERT_EQ (allocations.load(), 1);

            allocations = 0;
            for (int i = 0; i < 300; ++i)
            {
                if (i == 100)
                    kernel.setParameterValue (47, 3.0f, 0); // another scale
                if (i == 150)
                    kernel.setParameterValue (2, 1.0f, 0); // real-time mode, with its reset
                if (i == 200)
                    kernel.setParameterValue (90, 0.0f, 0); // a voice off
                next();
            }
            counting = false;
            EXPECT_EQ (allocations.load(), 0) << "rate " << rate << " block " << block;
        }
}
