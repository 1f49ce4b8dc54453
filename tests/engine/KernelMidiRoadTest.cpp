// SPDX-License-Identifier: GPL-3.0-or-later
// Fences faults where the kernel's block road drives the MIDI side: arpeggiator steps off the chosen rate, value-list settings taken as raw numbers, notes that never reach a voice.
// These run in real-time mode, where MIDI acts at once (outside it, it waits as long as the latency).
#include "core/params/PitchSlots.h"
#include "engine/PitchDSPKernel.h"
#include "support/KernelHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
void noteOn (PitchDSPKernel& kernel, int note)
{
    const uint8_t message[] = { 0x90, (uint8_t) note, 100 };
    kernel.handleMidiMessage (message, 0, 0);
}

/** Absolute samples at which any MIDI voice starts a note. */
std::vector<int64_t> voiceTriggers (PitchDSPKernel& kernel, dktest::KernelHarness& harness, int blocks, int block)
{
    // The input is silent, so any trigger found comes from MIDI alone.
    std::vector<float> silence ((size_t) block, 0.0f);
    std::vector<int64_t> found;
    for (int b = 0; b < blocks; ++b)
    {
        harness.process (silence.data(), block);
        // Each voice's trigger buffer is read right after its block is processed, before the next
        // block writes it again; a sample above zero is recorded as b * block + i, so with blocks
        // of 256, sample 10 of block 1 gives 266.
        for (int v = 0; v < PitchPolySynth::voiceCount; ++v)
        {
            const float* trigger = kernel.getMidiVoices().getSynth().getVoice (v).getTrigger();
            for (int i = 0; i < block; ++i)
                if (trigger[i] > 0.0f)
                    found.push_back ((int64_t) b * block + i);
        }
    }
    return found;
}
} // namespace

TEST (KernelMidiRoad, HeldNotesReachTheVoicesAtTheNextBlock)
{
    PitchDSPKernel kernel;
    kernel.setParameterValue (PitchSlots::index (PitchSlot::RealTime), 1.0f, 0);
    dktest::KernelHarness harness (kernel, 48000.0, 256);
    noteOn (kernel, 60);
    noteOn (kernel, 67);
    // Exactly two triggers in 1024 samples means each note starts once and neither starts again.
    const auto triggers = voiceTriggers (kernel, harness, 4, 256);
    ASSERT_EQ (triggers.size(), 2u);
    EXPECT_EQ (triggers[0], 0);
    EXPECT_TRUE (kernel.getMidiVoices().getSynth().getVoice (0).isVoiceActive());
}

TEST (KernelMidiRoad, ArpeggiatorSyncRateIsTakenFromItsList)
{
    struct Case
    {
        float rateIndex; // into 1/64, 1/32, 1/24, 1/16, ...
        int expectedGap; // samples at 120 bpm, 48 kHz
    };
    // At the 120 bpm of the case comment a beat is 24000 samples at 48 kHz: index 3 (1/16) gives a
    // quarter beat, 6000; index 1 (1/32) gives 3000; index 5 gives 12000.
    for (auto c : { Case { 3.0f, 6000 }, Case { 5.0f, 12000 }, Case { 1.0f, 3000 } })
    {
        PitchDSPKernel kernel;
        kernel.setParameterValue (PitchSlots::index (PitchSlot::RealTime), 1.0f, 0);
        dktest::KernelHarness harness (kernel, 48000.0, 500);
        kernel.setParameterValue (PitchSlots::index (PitchSlot::ArpState), 1.0f, 0);
        kernel.setParameterValue (PitchSlots::index (PitchSlot::ArpSyncMode), 1.0f, 0); // "Sync": period from the tempo
        kernel.setParameterValue (PitchSlots::index (PitchSlot::ArpSyncRate), c.rateIndex, 0);
        // One block is processed before the notes so they meet the new settings and not the
        // defaults.
        voiceTriggers (kernel, harness, 1, 500); // the settings take hold
        noteOn (kernel, 60);
        noteOn (kernel, 64);
        // 200 blocks of 500 are 100000 samples, about eight gaps even at 12000, well over the four
        // triggers required.
        const auto triggers = voiceTriggers (kernel, harness, 200, 500);
        ASSERT_GE (triggers.size(), 4u) << c.rateIndex;
        // Every gap is checked against the same value, whichever voice the trigger came from.
        for (size_t k = 1; k < triggers.size(); ++k)
            EXPECT_EQ (triggers[k] - triggers[k - 1], c.expectedGap) << "rate index " << c.rateIndex;
    }
}

TEST (KernelMidiRoad, SequencerStepsPerBeatIsTakenFromItsList)
{
    PitchDSPKernel kernel;
    kernel.setParameterValue (PitchSlots::index (PitchSlot::RealTime), 1.0f, 0);
    dktest::KernelHarness harness (kernel, 48000.0, 480);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::SequencerState), 1.0f, 0);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::SequencerMotionMode), 0.0f, 0);   // "Sync": runs by itself in time
    // Four steps per beat make each step 24000 / 4 = 6000 samples.
    kernel.setParameterValue (PitchSlots::index (PitchSlot::SequencerStepsPerBeat), 8.0f, 0); // "1/16": four steps per beat
    // The sixteen steps alternate 0 and 1, so neighbouring steps always differ.
    for (int step = 0; step < 16; ++step)
        kernel.setParameterValue (PitchSlots::stepValue (step), step % 2 == 0 ? 0.0f : 1.0f, 0);
    noteOn (kernel, 60);

    std::vector<float> silence (480, 0.0f), output;
    // Sixty blocks of 480 give 28800 samples, nearly five steps of 6000.
    for (int b = 0; b < 60; ++b)
    {
        harness.process (silence.data(), 480);
        const float* values = kernel.getMidiVoices().getSynth().getVoice (0).getSequencerOutput();
        output.insert (output.end(), values, values + 480);
    }
    // Steps of 6000 samples alternate between -1 and +1 (bipolar).
    EXPECT_NEAR (output[3000], -1.0f, 1.0e-4f);
    // Samples 3000, 9000 and 15000 sit in the middle of steps 0, 1 and 2, far from the edges where
    // a step changes.
    EXPECT_NEAR (output[9000], 1.0f, 1.0e-4f);
    EXPECT_NEAR (output[15000], -1.0f, 1.0e-4f);
}

TEST (KernelMidiRoad, MidiSourceModulatesEachVoicesOwnCopyOfATarget)
{
    PitchDSPKernel kernel;
    kernel.setParameterValue (PitchSlots::index (PitchSlot::RealTime), 1.0f, 0);
    dktest::KernelHarness harness (kernel, 48000.0, 256);
    // The destination is found by its name, so its index follows the list's order rather than a
    // fixed number.
    const auto& targets = makeModulationDestinations (midiSourceDestinations);
    const auto formant = std::find_if (targets.begin(), targets.end(), [] (const auto& d) { return d.name == "MidiFormant"; });
    ASSERT_NE (formant, targets.end());
    kernel.setParameterValue (PitchSlots::index (PitchSlot::KeyboardDestination1), (float) (formant - targets.begin()), 0);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::KeyboardAmount1), 100.0f, 0);
    // Two blocks run before the notes so the routing and amount have taken hold.
    voiceTriggers (kernel, harness, 2, 256);
    noteOn (kernel, 60);
    noteOn (kernel, 90);
    voiceTriggers (kernel, harness, 4, 256);

    auto& synth = kernel.getMidiVoices().getSynth();
    const float* low = synth.getVoice (0).parameterBuffer (PitchSlots::index (PitchSlot::MidiFormant));
    const float* high = synth.getVoice (1).parameterBuffer (PitchSlots::index (PitchSlot::MidiFormant));
    ASSERT_NE (low, nullptr);
    ASSERT_NE (high, nullptr);
    // Each voice must write its own buffer; with one shared buffer, the two notes would overwrite
    // each other's value.
    ASSERT_NE (low, high) << "each voice has its own copy";
    EXPECT_NEAR (low[100], 0.0f, 1.0e-4f) << "key position 0 moves nothing";
    EXPECT_GT (high[100], 1.0f) << "key position 0.5 moves the formant up";
}
