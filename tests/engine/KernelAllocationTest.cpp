// Fences an engine that allocates on the audio thread, from its very first block on.
#include "engine/PitchDSPKernel.h"
#include "support/AllocationCounter.h"
#include "support/KernelHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

// Run alone in a fresh process as well (see tests/CMakeLists.txt): tables built on first
// use would otherwise have been built by an earlier test.
TEST (KernelAllocation, FirstBlockAllocatesNothing)
{
    const double rate = 48000.0;
    const int block = 64;
    PitchDSPKernel kernel;
    dktest::KernelHarness harness (kernel, rate, block);
    for (int v = 0; v < 4; ++v)
    {
        kernel.setParameterValue (79 + 11 * v, 1.0f, 0);
        kernel.setParameterValue (82 + 11 * v, (float) (3 * v - 4), 0);
    }
    kernel.setParameterValue (49, 31.0f, 0);
    kernel.setParameterValue (47, 5.0f, 0); // a five-note scale
    const auto signal = dktest::voiceLike (180.0, rate, (size_t) rate, 40.0);

    ASSERT_EQ (dktest::countProbeAllocation(), 1);

    dktest::startCountingAllocations();
    for (int i = 0; i < 200; ++i)
    {
        if (i == 50)
            kernel.setParameterValue (47, 0.0f, 0); // chromatic: a longer scale than before
        if (i == 100)
            kernel.setParameterValue (47, 6.0f, 0);
        harness.process (signal.data() + (size_t) (i * block), block);
    }
    EXPECT_EQ (dktest::stopCountingAllocations(), 0);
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
            ASSERT_EQ (dktest::countProbeAllocation(), 1);

            dktest::startCountingAllocations();
            for (int i = 0; i < 300; ++i)
            {
                if (i == 100)
                    kernel.setParameterValue (47, 3.0f, 0); // another scale
                if (i == 150)
                    kernel.setParameterValue (2, 1.0f, 0); // real-time mode, with its reset
                if (i == 200)
                    kernel.setParameterValue (90, 0.0f, 0); // a voice off
                if (i % 25 == 0)
                {
                    // MIDI voices come and go as well.
                    const uint8_t on[] = { 0x90, (uint8_t) (48 + (i / 25) % 12), 100 };
                    const uint8_t off[] = { 0x80, (uint8_t) (48 + (i / 25 + 11) % 12), 0 };
                    kernel.handleMidiMessage (on, 0, 0);
                    kernel.handleMidiMessage (off, 0, 0);
                }
                next();
            }
            EXPECT_EQ (dktest::stopCountingAllocations(), 0) << "rate " << rate << " block " << block;
        }
}

TEST (KernelAllocation, MidiVoicesArpeggiatorLfosAndSequencerAllocateNothing)
{
    const double rate = 48000.0;
    const int block = 256;
    PitchDSPKernel kernel;
    dktest::KernelHarness harness (kernel, rate, block);
    const std::pair<int, float> settings[] = { { 51, 1.0f },   { 52, 1.0f },  { 53, 1.0f },  { 57, 14.0f }, { 62, 2.0f },
                                               { 61, 150.0f }, { 123, 1.0f }, { 126, 1.0f }, { 138, 1.0f }, { 162, 1.0f },
                                               { 164, 2.0f },  { 168, 8.0f }, { 73, 30.0f },  { 3, 3.0f },  { 4, 50.0f } };
    for (const auto& [index, value] : settings)
        kernel.setParameterValue (index, value, 0);
    const auto signal = dktest::voiceLike (180.0, rate, (size_t) rate, 40.0);
    size_t pos = 0;
    auto next = [&] {
        if (pos + (size_t) block > signal.size())
            pos = 0;
        harness.process (signal.data() + pos, block);
        pos += (size_t) block;
    };
    auto note = [&] (int number, int velocity) {
        const uint8_t message[] = { (uint8_t) (velocity > 0 ? 0x90 : 0x80), (uint8_t) number, (uint8_t) velocity };
        kernel.handleMidiMessage (message, 0, 0);
    };
    for (int k = 0; k < 6; ++k)
        note (50 + 3 * k, 100);
    for (int i = 0; i < 60; ++i)
        next();

    dktest::startCountingAllocations();
    for (int i = 0; i < 400; ++i)
    {
        if (i % 37 == 0)
            note (50 + (i % 24), 90); // arpeggio rebuilds on the audio thread
        if (i % 53 == 0)
            note (50 + ((i + 7) % 24), 0);
        if (i == 200)
            kernel.setParameterValue (51, 0.0f, 0); // arpeggiator off: voices play the held notes
        next();
    }
    EXPECT_EQ (dktest::stopCountingAllocations(), 0);
}
