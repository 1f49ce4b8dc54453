// SPDX-License-Identifier: GPL-3.0-or-later
// Fences cross-thread parameter faults: a scale list swapped, an arpeggio rebuilt or a voice switched while the audio thread reads them (run under ThreadSanitizer: build-tsan, -DDK_TSAN=ON).
#include "core/params/ParameterList.h"
#include "core/params/PitchSlots.h"
#include "engine/PitchDSPKernel.h"
#include "engine/pitch/ScaleTable.h"
#include "support/KernelHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
// These indices come from the slot table at compile time; the first test checks that they match
// the list's own lookup by id, so a reordered table fails there instead of letting the thread test
// write to the wrong parameters.
constexpr int scale = PitchSlots::index (PitchSlot::Scale), arpState = PitchSlots::index (PitchSlot::ArpState),
              arpPlayMode = PitchSlots::index (PitchSlot::ArpPlayMode), voice2State = PitchSlots::index (PitchSlot::Voice2State),
              voice3State = PitchSlots::index (PitchSlot::Voice3State),
              voice2Mode = PitchSlots::index (PitchSlot::Voice2PitchShiftingMode);

int indexOf (PitchDSPKernel& k, const char* id)
{
    return k.getParameterList()->findIndex (id);
}
} // namespace

TEST (ParameterThreads, IndicesUsedHereAreTheListsOwn)
{
    auto k = std::make_unique<PitchDSPKernel>();
    EXPECT_EQ (indexOf (*k, "Scale"), scale);
    EXPECT_EQ (indexOf (*k, "ArpState"), arpState);
    EXPECT_EQ (indexOf (*k, "ArpPlayMode"), arpPlayMode);
    EXPECT_EQ (indexOf (*k, "Voice2State"), voice2State);
    EXPECT_EQ (indexOf (*k, "Voice3State"), voice3State);
    EXPECT_EQ (indexOf (*k, "Voice2PitchShiftingMode"), voice2Mode);
}

TEST (ParameterThreads, ScalePlayModeAndVoiceStatesChangeFromTwoThreadsWhileBlocksRun)
{
    auto k = std::make_unique<PitchDSPKernel>();
    dktest::KernelHarness harness (*k, 48000.0, 256);
    // The arpeggio is switched on so that the audio thread's note messages rebuild it while the
    // writers change its play mode.
    k->setParameterValue (arpState, 1.0f, 0);

    std::vector<float> tone (256);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * (float) std::sin (2.0 * 3.14159265 * 220.0 * (double) i / 48000.0);

    std::atomic<bool> writersDone { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        int n = 0;
        // The loop runs at least four more blocks after writersDone is set, so the final values
        // set on the main thread are applied before the checks.
        while (! writersDone.load() || n < 4)
        {
            // Notes come and go on the audio thread, so the arpeggio is rebuilt there too.
            const uint8_t on[3] = { 0x90, (uint8_t) (48 + n % 24), 100 }, off[3] = { 0x80, (uint8_t) (48 + (n + 12) % 24), 0 };
            k->handleMidiMessage (on, 0, 0);
            k->handleMidiMessage (off, 0, 0);
            harness.process (tone.data(), 256);
            ++blocks;
            // n grows only once the writers finish; until then every block sends note 48 on and
            // note 60 off (48 + 0 and 48 + 12).
            n = writersDone.load() ? n + 1 : n;
        }
    });

    // The message thread (editor, presets) and the host's automation thread.
    constexpr int changes = 3000;
    auto writer = [&] (int seed) {
        // Keep writing until the audio thread has run a good number of blocks alongside.
        for (int i = 0; i < changes || blocks.load() < 100; ++i)
        {
            // Seeds 1 and 3 give the two threads different sequences; for example, seed 3 at i = 5
            // gives v = 15: scale 1, play mode 15, voice 2 on, voice 3 on (7 % 2), mode 0.
            const int v = i * seed;
            k->setParameterValue (scale, (float) (v % 7), 0);
            k->setParameterValue (arpPlayMode, (float) (v % 16), 0);
            k->setParameterValue (voice2State, (float) (v % 2), 0);
            k->setParameterValue (voice3State, (float) ((v / 2) % 2), 0);
            k->setParameterValue (voice2Mode, (float) (v % 3), 0);
            if (i % 64 == 0)
                std::this_thread::yield();
        }
    };
    std::thread messageThread (writer, 1);
    std::thread automationThread (writer, 3);
    messageThread.join();
    automationThread.join();

    // The last word, then blocks that apply it.
    k->setParameterValue (scale, 2.0f, 0);
    k->setParameterValue (arpPlayMode, 5.0f, 0);
    k->setParameterValue (voice2State, 1.0f, 0);
    k->setParameterValue (voice3State, 0.0f, 0);
    // This is set only after the final values, so the extra blocks the audio loop runs see them.
    writersDone = true;
    audio.join();
    ASSERT_GT (blocks.load(), 4);

    auto& shifter = k->getShifter();
    EXPECT_TRUE (shifter.getVoice (1).isActive());
    EXPECT_FALSE (shifter.getVoice (2).isActive());
    EXPECT_EQ (k->getMidiVoices().getArpStage().getArpeggiator().playMode, 5);
    EXPECT_EQ (k->getParameterValue (scale), 2.0f);

    std::string name;
    const auto* p = k->getParameterList()->getParameter (scale);
    ASSERT_NE (p, nullptr);
    ASSERT_NE (p->choiceText, nullptr);
    // choiceText writes the name of choice 2 into name, and scaleDegrees gives the degrees for
    // that name; an empty result would make the voice comparison meaningless.
    p->choiceText (name, 2);
    const auto& expected = scaleDegrees (name);
    ASSERT_FALSE (expected.empty());
    // Every shifter voice, active or not, must hold the final scale.
    for (int v = 0; v < PitchDSPKernel::Shifter::numVoices; ++v)
        EXPECT_EQ (shifter.getVoice (v).getScale(), expected) << "voice " << v;
}
