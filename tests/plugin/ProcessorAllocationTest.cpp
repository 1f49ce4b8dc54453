// Fences allocation on the audio thread anywhere on the processor's road once it has warmed up.
#include "support/ProcessorRun.h"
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

TEST (ProcessorAllocation, NothingIsAllocatedWhileProcessingAfterWarmUp)
{
    const double rate = 48000.0;
    const int block = 256;
    PitchProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    for (int v = 0; v < 4; ++v)
    {
        dktest::setPlainValue (processor, 79 + 11 * v, 1.0f);
        dktest::setPlainValue (processor, 82 + 11 * v, (float) (4 * v - 5));
    }

    const auto signal = dktest::voiceLike (210.0, rate, (size_t) rate, 30.0);
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), block);
    juce::MidiBuffer midi;
    size_t pos = 0;
    auto next = [&] (bool withNotes, int i) {
        if (pos + (size_t) block > signal.size())
            pos = 0;
        buffer.clear();
        for (int c = 0; c < processor.getTotalNumInputChannels(); ++c)
            buffer.copyFrom (c, 0, signal.data() + pos, block);
        midi.clear();
        if (withNotes && i % 20 == 0)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (i / 20) % 12, (juce::uint8) 100), 17);
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (i / 20 + 11) % 12), 101);
        }
        processor.processBlock (buffer, midi);
        pos += (size_t) block;
    };

    // The MIDI buffer grows to its working size during warm-up.
    for (int i = 0; i < 200; ++i)
        next (true, i);

    // The hook itself must see allocations.
    allocations = 0;
    counting = true;
    auto* probe = new int[4];
    asm volatile ("" : : "r"(probe) : "memory");
    delete[] probe;
    ASSERT_EQ (allocations.load(), 1);

    allocations = 0;
    for (int i = 0; i < 400; ++i)
        next (true, i);
    counting = false;
    EXPECT_EQ (allocations.load(), 0);
}
