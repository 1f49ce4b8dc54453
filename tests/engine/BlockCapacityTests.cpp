// Fences the MIDI voices' block buffers sized to the host's announced block: modulation that keeps landing after a re-size, and a longer block after a re-prepare processed whole.
#include "core/kernel/KernelPreparation.h"
#include "core/params/ModulationDestination.h"
#include "core/params/ParameterList.h"
#include "core/params/PitchSlots.h"
#include "engine/PitchDSPKernel.h"
#include "engine/midi/PitchPolySynth.h"
#include "support/KernelHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
struct ConstantBuffers
{
    std::map<int64_t, std::vector<float>> values;

    void set (int64_t index, float value) { values[index].assign (maxBlockSize, value); }

    VoiceBufferLookup lookup()
    {
        return { [] (void* context, int64_t, int64_t index) -> float* {
                    auto& map = static_cast<ConstantBuffers*> (context)->values;
                    const auto found = map.find (index);
                    return found == map.end() ? nullptr : found->second.data();
                },
                 this };
    }
};
} // namespace

TEST (BlockCapacity, FineTuneModulationFollowsItsBuffersWhenTheyAreResized)
{
    // Destinations are bound in the first prepare; a later re-size moves the buffers.
    struct Case
    {
        const char* destination;
        bool shared; // a harmony voice's fine tune (written by the leading voice) or the voice's own
    };
    for (const Case c : { Case { "MidiFine", false }, Case { "Voice1Fine", true } })
    {
        for (const std::vector<int> capacities : { std::vector<int> { 256 }, std::vector<int> { 256, maxBlockSize, 512 } })
        {
            PitchPolySynth synth { nullptr, nullptr };
            ConstantBuffers buffers;
            synth.prepare (1, 48000.0);
            synth.setBufferLookup (buffers.lookup());
            for (int capacity : capacities)
                synth.setBlockCapacity (capacity);

            const auto& targets = makeModulationDestinations (midiSourceDestinations);
            int destination = -1;
            for (size_t k = 0; k < targets.size(); ++k)
                if (targets[k].name == c.destination)
                    destination = (int) k;
            ASSERT_GE (destination, 0) << c.destination;

            buffers.set (PitchSlots::index (PitchSlot::KeyboardAmount1), 100.0f);
            synth.setMidiSourceDestination (1, destination); // KeyboardDestination1
            NotesState notes;
            notes.noteOn (90, 100, 0, 0);
            const int n = std::min (256, capacities.back());
            for (int b = 0; b < 2; ++b)
            {
                synth.assignNotes (notes);
                synth.render (n);
            }
            // Key position (90 - 60) / 60 at full amount: half a semitone.
            const float* fine = c.shared ? synth.getSharedFine (0) : synth.getVoice (synth.getLeadingVoice()).getFine();
            EXPECT_NEAR (fine[n - 1], 0.5f, 1.0e-5f) << c.destination << " after " << capacities.size() << " re-sizes";
        }
    }
}

TEST (BlockCapacity, KernelReprepareForLongerBlocksProcessesThemWhole)
{
    for (const std::vector<int> announced : { std::vector<int> { 512, maxBlockSize }, std::vector<int> { maxBlockSize, 512, maxBlockSize } })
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
