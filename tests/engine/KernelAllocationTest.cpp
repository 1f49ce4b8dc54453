// SPDX-License-Identifier: GPL-3.0-or-later
// Fences an engine that allocates on the audio thread, from its very first block on.
#include "core/params/PitchSlots.h"
#include "engine/PitchDSPKernel.h"
#include "support/AllocationCounter.h"
#include "support/KernelHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

// Run alone in a fresh process as well (see tests/CMakeLists.txt): tables built on first
// use would otherwise have been built by an earlier test.
TEST (KernelAllocation, FirstBlockAllocatesNothing)
{
    // Nothing before startCountingAllocations is counted, so the kernel, harness, settings and
    // signal below may allocate freely; only the processing of blocks is measured.
    const double rate = 48000.0;
    const int block = 64;
    PitchDSPKernel kernel;
    dktest::KernelHarness harness (kernel, rate, block);
    for (int v = 0; v < 4; ++v)
    {
        // Four harmony voices are switched on at pitches 3 * v - 4, that is -4, -1, 2 and 5 for v
        // = 0 to 3.
        kernel.setParameterValue (PitchSlots::harmonyVoice (v, PitchSlot::Voice1State), 1.0f, 0);
        kernel.setParameterValue (PitchSlots::harmonyVoice (v, PitchSlot::Voice1Pitch), (float) (3 * v - 4), 0);
    }
    // Correction and a scale are posted before any block, so the first counted blocks must take
    // them up without allocating.
    kernel.setParameterValue (PitchSlots::index (PitchSlot::TuneCorrection), 31.0f, 0);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::Scale), 5.0f, 0); // a five-note scale
    // The signal is one second long, 48000 samples; 200 blocks of 64 use 12800 of them, so this
    // loop never needs to wrap.
    const auto signal = dktest::voiceLike (180.0, rate, (size_t) rate, 40.0);

    // A count of one shows the counting hook sees an allocation; without it the zero expected at
    // the end would prove nothing.
    ASSERT_EQ (dktest::countProbeAllocation(), 1);

    dktest::startCountingAllocations();
    for (int i = 0; i < 200; ++i)
    {
        // Switching to a scale with more notes than the five before means any storage for the
        // scale must already be large enough.
        if (i == 50)
            kernel.setParameterValue (PitchSlots::index (PitchSlot::Scale), 0.0f, 0); // chromatic: a longer scale than before
        if (i == 100)
            kernel.setParameterValue (PitchSlots::index (PitchSlot::Scale), 6.0f, 0);
        // Block i starts at sample i * 64; the last, i = 199, ends at sample 12800.
        harness.process (signal.data() + (size_t) (i * block), block);
    }
    EXPECT_EQ (dktest::stopCountingAllocations(), 0);
}

// Each of the four rate and block pairs gets a fresh kernel and harness, so no warm-up carries
// over from one pair to the next.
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
                kernel.setParameterValue (PitchSlots::harmonyVoice (v, PitchSlot::Voice1State), 1.0f, 0);
                kernel.setParameterValue (PitchSlots::harmonyVoice (v, PitchSlot::Voice1Pitch), (float) (3 * v - 4), 0);
                kernel.setParameterValue (PitchSlots::harmonyVoice (v, PitchSlot::Voice1Formant), 2.0f, 0);
                kernel.setParameterValue (PitchSlots::harmonyVoice (v, PitchSlot::Voice1Stereo), 90.0f, 0);
            }
            kernel.setParameterValue (PitchSlots::index (PitchSlot::TuneCorrection), 31.0f, 0);
            // One second of signal at 44100 with blocks of 4096 holds ten whole blocks (40960
            // samples); the eleventh would end at 45056, so next starts again from sample 0.
            const auto signal = dktest::voiceLike (180.0, rate, (size_t) rate, 40.0);
            size_t pos = 0;
            auto next = [&] {
                if (pos + (size_t) block > signal.size())
                    pos = 0;
                harness.process (signal.data() + pos, block);
                pos += (size_t) block;
            };
            // Forty blocks run uncounted first, so this test measures only steady running; the
            // first-block case is the test above.
            for (int i = 0; i < 40; ++i)
                next();

            // The hook itself must see allocations.
            ASSERT_EQ (dktest::countProbeAllocation(), 1);

            dktest::startCountingAllocations();
            // 300 counted blocks, with a scale change at 100, real-time mode at 150 and a voice
            // switched off at 200, each taken up while counting.
            for (int i = 0; i < 300; ++i)
            {
                if (i == 100)
                    kernel.setParameterValue (PitchSlots::index (PitchSlot::Scale), 3.0f, 0); // another scale
                if (i == 150)
                    kernel.setParameterValue (PitchSlots::index (PitchSlot::RealTime), 1.0f, 0); // real-time mode, with its reset
                if (i == 200)
                    kernel.setParameterValue (PitchSlots::index (PitchSlot::Voice2State), 0.0f, 0); // a voice off
                // Runs at i = 0, 25, ..., 275, twelve times; the note turned off is the one turned
                // on at the previous step, and at i = 0 it is 59, which was never turned on.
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
            // The rate and block are streamed so a failure names the pair that allocated.
            EXPECT_EQ (dktest::stopCountingAllocations(), 0) << "rate " << rate << " block " << block;
        }
}

TEST (KernelAllocation, MidiVoicesArpeggiatorLfosAndSequencerAllocateNothing)
{
    const double rate = 48000.0;
    const int block = 256;
    PitchDSPKernel kernel;
    dktest::KernelHarness harness (kernel, rate, block);
    // Pairs of slot index and value, posted in order before any block is processed.
    const std::pair<int, float> settings[] = {
        { PitchSlots::index (PitchSlot::ArpState), 1.0f },
        { PitchSlots::index (PitchSlot::ArpSyncMode), 1.0f },
        { PitchSlots::index (PitchSlot::ArpSyncRate), 1.0f },
        { PitchSlots::index (PitchSlot::ArpPlayMode), 14.0f },
        { PitchSlots::index (PitchSlot::ArpOctaveRange), 2.0f },
        { PitchSlots::index (PitchSlot::ArpGate), 150.0f },
        { PitchSlots::index (PitchSlot::Lfo1State), 1.0f },
        { PitchSlots::index (PitchSlot::Lfo1Retrigger), 1.0f },
        { PitchSlots::index (PitchSlot::Lfo2State), 1.0f },
        { PitchSlots::index (PitchSlot::SequencerState), 1.0f },
        { PitchSlots::index (PitchSlot::SequencerMotionMode), 2.0f },
        { PitchSlots::index (PitchSlot::SequencerStepsPerBeat), 8.0f },
        { PitchSlots::index (PitchSlot::MidiGlide), 30.0f },
        { PitchSlots::index (PitchSlot::ModWheelDestination1), 3.0f },
        { PitchSlots::index (PitchSlot::ModWheelAmount1), 50.0f }
    };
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
    // A velocity of zero sends a note-off (0x80) rather than a note-on with velocity zero.
    auto note = [&] (int number, int velocity) {
        const uint8_t message[] = { (uint8_t) (velocity > 0 ? 0x90 : 0x80), (uint8_t) number, (uint8_t) velocity };
        kernel.handleMidiMessage (message, 0, 0);
    };
    // Six notes are held, 50, 53, ..., 65, before the sixty uncounted warm-up blocks.
    for (int k = 0; k < 6; ++k)
        note (50 + 3 * k, 100);
    for (int i = 0; i < 60; ++i)
        next();

    dktest::startCountingAllocations();
    // Note-ons fall at i = 0, 37, ..., 370 and note-offs at i = 0, 53, ..., 371; at i = 0 note 50
    // is pressed again while held and note 57, never held, is released.
    for (int i = 0; i < 400; ++i)
    {
        if (i % 37 == 0)
            note (50 + (i % 24), 90); // arpeggio rebuilds on the audio thread
        if (i % 53 == 0)
            note (50 + ((i + 7) % 24), 0);
        // Halfway through, the same held notes move from the arpeggiator to the voices while
        // counting goes on.
        if (i == 200)
            kernel.setParameterValue (PitchSlots::index (PitchSlot::ArpState), 0.0f, 0); // arpeggiator off: voices play the held notes
        next();
    }
    EXPECT_EQ (dktest::stopCountingAllocations(), 0);
}
