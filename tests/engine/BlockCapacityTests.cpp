// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the kernel's and MIDI voices' block buffers sized to the announced block: a longer block after a re-prepare is processed whole,
// and construction sizes them for the shortest block a processor prepares for.
#include "core/kernel/KernelPreparation.h"
#include "core/params/ParameterList.h"
#include "core/params/PitchSlots.h"
#include "engine/PitchDSPKernel.h"
#include "support/AllocationCounter.h"
#include "support/KernelHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST (BlockCapacity, KernelReprepareForLongerBlocksProcessesThemWhole)
{
    for (const std::vector<int>& announced : { std::vector<int> { 512, maxBlockSize }, std::vector<int> { maxBlockSize, 512, maxBlockSize } })
    {
        PitchDSPKernel kernel;
        dktest::KernelHarness harness { kernel, 48000.0, maxBlockSize };
        for (int block : announced)
            prepareKernel (kernel, 48000.0, 2, block);
        kernel.setParameterValue (PitchSlots::index (PitchSlot::Lfo1State), 1.0f, 0);
        kernel.setParameterValue (PitchSlots::index (PitchSlot::Lfo1Amount1), 50.0f, 0);
        kernel.setParameterValue (PitchSlots::index (PitchSlot::Lfo1Destination1), 3.0f, 0); // "MidiFine"

        const uint8_t noteOn[] = { 0x90, 64, 100 };
        kernel.handleMidiMessage (noteOn, 0, 0);
        std::vector<float> input ((size_t) maxBlockSize, 0.0f);
        for (int b = 0; b < 3; ++b)
            harness.process (input.data(), maxBlockSize);

        const auto& voice = kernel.getMidiVoices().getSynth().getVoice (0);
        ASSERT_TRUE (voice.isVoiceActive());
        EXPECT_EQ (voice.getGate()[maxBlockSize - 1], 1.0f);
        EXPECT_GT (voice.getAmplitude()[maxBlockSize - 1], 0.5f);
        EXPECT_NEAR (voice.getPitchCopy()[maxBlockSize - 1], 64.0f, 1.0e-3f);
    }
}

// A new instance in a host is built and then prepared; what construction fills and the
// prepare for the host's block throws away costs every instance its zeroing and page faults.
TEST (BlockCapacity, PreparingForTheShortestBlockReplacesLittleOfWhatConstructionBuilt)
{
    dktest::startCountingAllocations();
    auto kernel = std::make_unique<PitchDSPKernel>();
    const long built = dktest::countedAllocatedBytes();
    dktest::startCountingAllocations();
    prepareKernel (*kernel, 48000.0, 2, minimumPreparedBlock);
    const long replaced = dktest::countedFreedBytes();
    dktest::stopCountingAllocations();
    ASSERT_GT (built, 0);
    EXPECT_LT ((double) replaced, 0.25 * (double) built) << "built " << built << " bytes, prepare replaced " << replaced;
}
