// SPDX-License-Identifier: GPL-3.0-or-later
// Fences allocation on the audio thread anywhere on the processor's road, from the first block on.
#include "core/params/PitchSlots.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorRun.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
void prepareWithFourVoices (PitchProcessor& processor, double rate, int block)
{
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    for (int v = 0; v < 4; ++v)
    {
        dktest::setPlainValue (processor, PitchSlots::harmonyVoice (v, PitchSlot::Voice1State), 1.0f);
        dktest::setPlainValue (processor, PitchSlots::harmonyVoice (v, PitchSlot::Voice1Pitch), (float) (4 * v - 5));
    }
}
} // namespace

// Also run alone in a fresh process (see tests/CMakeLists.txt), so no earlier test has
// built what the first block needs.
TEST (ProcessorAllocation, FirstBlockAllocatesNothing)
{
    const double rate = 48000.0;
    const int block = 64;
    PitchProcessor processor;
    prepareWithFourVoices (processor, rate, block);
    dktest::setPlainValue (processor, 47, 5.0f);

    const auto signal = dktest::voiceLike (210.0, rate, (size_t) rate, 30.0);
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), block);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    ASSERT_EQ (dktest::countProbeAllocation(), 1);

    // Only the processor's own calls count: the test's buffers fill outside them.
    long allocations = 0;
    for (int i = 0; i < 200; ++i)
    {
        buffer.clear();
        for (int c = 0; c < processor.getTotalNumInputChannels(); ++c)
            buffer.copyFrom (c, 0, signal.data() + (size_t) (i * block), block);
        midi.clear();
        if (i % 20 == 0)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (i / 20) % 12, (juce::uint8) 100), 7);
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (i / 20 + 11) % 12), 41);
        }
        if (i == 60)
            dktest::setPlainValue (processor, 47, 0.0f);
        dktest::startCountingAllocations();
        processor.processBlock (buffer, midi);
        allocations += dktest::stopCountingAllocations();
    }
    EXPECT_EQ (allocations, 0);
}

TEST (ProcessorAllocation, NothingIsAllocatedWhileProcessingAfterWarmUp)
{
    const double rate = 48000.0;
    const int block = 256;
    PitchProcessor processor;
    prepareWithFourVoices (processor, rate, block);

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
    ASSERT_EQ (dktest::countProbeAllocation(), 1);

    dktest::startCountingAllocations();
    for (int i = 0; i < 400; ++i)
        next (true, i);
    EXPECT_EQ (dktest::stopCountingAllocations(), 0);
}
