// SPDX-License-Identifier: GPL-3.0-or-later
// Fences what silent MIDI voices must keep doing: the leading voice's writes to shared targets, voice 0's to the LFO every voice shares, and display values that follow each voice as it falls silent and plays again.
#include "core/params/PitchSlots.h"
#include "core/params/ParameterList.h"
#include "engine/PitchDSPKernel.h"
#include "support/KernelHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int block = 256;

struct Rig
{
    Rig()
    {
        kernel.setParameterValue (PitchSlots::index (PitchSlot::RealTime), 1.0f, 0);
    }

    int indexOf (const char* id) { return kernel.getParameterList()->findIndex (id); }

    void set (const char* id, float value) { kernel.setParameterValue (indexOf (id), value, 0); }

    void route (const char* destinationParameter, const char* target)
    {
        const auto& targets = makeModulationDestinations (midiSourceDestinations);
        const auto found = std::find_if (targets.begin(), targets.end(), [target] (const auto& d) { return d.name == target; });
        ASSERT_NE (found, targets.end()) << target;
        set (destinationParameter, (float) (found - targets.begin()));
    }

    void send (uint8_t status, uint8_t data1, uint8_t data2)
    {
        const uint8_t message[] = { status, data1, data2 };
        kernel.handleMidiMessage (message, 0, 0);
    }

    void run (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            harness.process (silence.data(), block);
    }

    /** Plays two notes (voices 0 and 1, the second one last, so it leads), ends them
        and waits until both voices are silent. */
    void playAndReleaseTwoNotes()
    {
        send (0x90, 60, 100);
        run (1);
        send (0x90, 64, 100);
        run (4);
        send (0x80, 60, 0);
        send (0x80, 64, 0);
        run (200);
        auto& synth = kernel.getMidiVoices().getSynth();
        ASSERT_FALSE (synth.getVoice (0).isVoiceActive());
        ASSERT_FALSE (synth.getVoice (1).isVoiceActive());
        ASSERT_EQ (synth.getLeadingVoice(), 1);
    }

    PitchDSPKernel kernel;
    dktest::KernelHarness harness { kernel, 48000.0, block };
    std::vector<float> silence = std::vector<float> ((size_t) block, 0.0f);
};

/** Times the signal rises through the middle of its range. */
int risingCrossings (const std::vector<float>& x)
{
    const auto [low, high] = std::minmax_element (x.begin(), x.end());
    const float middle = 0.5f * (*low + *high);
    int count = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < middle && x[i] >= middle)
            ++count;
    return count;
}
} // namespace

TEST (SilentVoiceModulation, LeadingVoiceMovesASharedTargetWithNoNoteSounding)
{
    for (bool afterNotes : { false, true })
    {
        float moved[2] {};
        for (int wheel : { 0, 1 })
        {
            Rig rig;
            rig.route ("ModWheelDestination1", "Voice1Formant");
            rig.set ("ModWheelAmount1", 100.0f);
            rig.run (2);
            if (afterNotes)
                rig.playAndReleaseTwoNotes();
            rig.send (0xB0, 1, wheel != 0 ? 127 : 0);
            rig.run (20);
            const int leading = rig.kernel.getMidiVoices().getSynth().getLeadingVoice();
            const float* formant = rig.kernel.getMidiVoices().getSynth().getVoice (leading).parameterBuffer (rig.indexOf ("Voice1Formant"));
            ASSERT_NE (formant, nullptr);
            moved[wheel] = formant[block - 1];
        }
        EXPECT_GT (moved[1], moved[0] + 1.0f) << (afterNotes ? "after two notes ended" : "before any note");
    }
}

TEST (SilentVoiceModulation, SharedLfoFollowsVoiceZerosModulationWhileItIsSilent)
{
    int crossings[2] {};
    for (int wheel : { 0, 1 })
    {
        Rig rig;
        rig.set ("Lfo1State", 1.0f);
        rig.route ("ModWheelDestination1", "Lfo1FreeRate");
        rig.set ("ModWheelAmount1", 100.0f);
        rig.run (2);
        rig.playAndReleaseTwoNotes();
        rig.send (0xB0, 1, wheel != 0 ? 127 : 0);
        rig.run (10);

        // Voice 1 leads, voice 0 is silent and not leading: the LFO the voices share is
        // still voice 0's, with voice 0's modulated rate.
        std::vector<float> lfo;
        for (int b = 0; b < 750; ++b)
        {
            rig.run (1);
            const float* out = rig.kernel.getMidiVoices().getSynth().getVoice (1).getLfoOutput (0);
            lfo.insert (lfo.end(), out, out + block);
        }
        crossings[wheel] = risingCrossings (lfo);
    }
    EXPECT_GE (crossings[0], 2) << "the unmodulated LFO runs";
    EXPECT_GT (crossings[1], 2 * crossings[0]) << "the mod wheel speeds up the shared LFO";
}

TEST (SilentVoiceModulation, DisplayFollowsAVoiceThatFallsSilentAndPlaysAgain)
{
    Rig rig;
    rig.kernel.editorOpen = true;                                                                                                  // displays are written for an editor that shows them
    auto shown = [&rig] { return rig.kernel.getDisplayValues (PitchSlots::index (PitchSlot::NoteOnVelocityFeedback))[0].load(); }; // voice 0's
    rig.run (2);
    EXPECT_EQ (shown(), -2.0f) << "silent";
    for (int round = 0; round < 2; ++round)
    {
        rig.send (0x90, 60, 100);
        rig.run (4);
        EXPECT_GT (shown(), 0.5f) << "sounding, round " << round;
        rig.send (0x80, 60, 0);
        rig.run (200);
        ASSERT_FALSE (rig.kernel.getMidiVoices().getSynth().getVoice (0).isVoiceActive());
        EXPECT_EQ (shown(), -2.0f) << "silent again, round " << round;
    }
}
