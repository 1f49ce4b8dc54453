// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a MIDI voice whose first note starts late: a note that starts a voice partway
// through a block must sound from its trigger, not from a grain the voice placed before
// the trigger, while its pitch still stood at note 0 and gave no usable period.
#include "core/params/PitchSlots.h"
#include "engine/PitchDSPKernel.h"
#include "support/KernelHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int allMidiVoicesBus = 13;

struct Onset
{
    int64_t trigger = -1; // where the first MIDI voice note starts, kernel samples
    int64_t sound = -1;   // where the voices' output first reaches half the note's peak
};

/** Runs a 220 Hz tone through the kernel with the host playing at 120 beats a minute,
    sends one note-on at noteAt (at the start of a block), and finds where the first MIDI
    voice note starts and where the sum of both channels of the voices' bus gets loud. */
Onset firstNoteOnset (bool realTime, bool arpeggiated, int block, int64_t noteAt)
{
    PitchDSPKernel kernel;
    kernel.setParameterValue (PitchSlots::index (PitchSlot::RealTime), realTime ? 1.0f : 0.0f, 0);
    if (arpeggiated)
    {
        kernel.setParameterValue (PitchSlots::index (PitchSlot::ArpState), 1.0f, 0);
        kernel.setParameterValue (PitchSlots::index (PitchSlot::ArpSyncMode), 2.0f, 0); // "Beat": on the host's beats
        kernel.setParameterValue (PitchSlots::index (PitchSlot::ArpSyncRate), 8.0f, 0); // "1/4": a step a beat
        kernel.setParameterValue (PitchSlots::index (PitchSlot::ArpGate), 70.0f, 0);
    }
    dktest::KernelHarness harness (kernel, rate, block);

    const int64_t total = (int64_t) (1.5 * rate);
    std::vector<float> tone ((size_t) block);
    std::vector<float> output;
    output.reserve ((size_t) total);
    Onset onset;
    for (int64_t start = 0; start < total; start += block)
    {
        for (int i = 0; i < block; ++i)
            tone[(size_t) i] = 0.5f * (float) std::sin (2.0 * M_PI * 220.0 * (double) (start + i) / rate);
        if (start <= noteAt && noteAt < start + block)
        {
            const uint8_t message[] = { 0x90, 64, 100 };
            kernel.handleMidiMessage (message, 0, 0);
        }
        kernel.playHead.isPlaying = true;
        kernel.playHead.tempo = 120.0;
        kernel.playHead.timeInSamples = (double) start;
        kernel.playHead.ppqPosition = (double) start / rate * 2.0;
        // As the processor does, a block is cut where a delayed message falls due or a step begins.
        for (auto& channel : harness.input)
            std::copy (tone.begin(), tone.end(), channel.begin());
        kernel.setChannelLists (harness.inputList.data(), 1, harness.outputList.data(), dktest::KernelHarness::numOutputBuses);
        for (int done = 0; done < block;)
        {
            const int piece = std::min (block - done, std::max (1, kernel.samplesUntilPieceEnd (done)));
            for (int b = 0; b < dktest::KernelHarness::numOutputBuses; ++b)
                kernel.process (piece, done, b);
            for (int v = 0; v < PitchPolySynth::voiceCount && onset.trigger < 0; ++v)
            {
                const float* trigger = kernel.getMidiVoices().getSynth().getVoice (v).getTrigger();
                for (int i = 0; i < piece && onset.trigger < 0; ++i)
                    if (trigger[i] > 0.0f)
                        onset.trigger = start + done + i;
            }
            done += piece;
        }
        const auto& bus = harness.outputs[allMidiVoicesBus];
        for (int i = 0; i < block; ++i)
            output.push_back (bus[0][(size_t) i] + bus[1][(size_t) i]);
    }
    if (onset.trigger < 0)
        return onset;

    // The note's level: the peak over the 200 ms after its trigger.
    const auto from = (size_t) onset.trigger;
    const auto to = std::min (output.size(), from + (size_t) (0.2 * rate));
    float peak = 0.0f;
    for (size_t i = from; i < to; ++i)
        peak = std::max (peak, std::abs (output[i]));
    for (size_t i = from; i < to && peak > 0.0f; ++i)
        if (std::abs (output[i]) > 0.5f * peak)
        {
            onset.sound = (int64_t) i;
            break;
        }
    return onset;
}
} // namespace

TEST (MidiVoiceOnset, FirstNoteOfAVoiceSoundsFromItsTrigger)
{
    // The note arrives between two beats, so the arpeggiator's first step (on the next
    // beat, 0.5 s) and the plain note's start fall inside a block, wherever the blocks lie.
    const int64_t noteAt = (int64_t) (0.3 * rate);
    for (bool arpeggiated : { true, false })
        for (bool realTime : { false, true })
            for (int block : { 64, 512, 4096 })
            {
                const int64_t sent = (noteAt / block) * block;
                const auto onset = firstNoteOnset (realTime, arpeggiated, block, sent);
                SCOPED_TRACE (testing::Message() << (arpeggiated ? "arpeggiated" : "plain") << " note, real time " << realTime
                                                 << ", blocks of " << block << ", trigger at " << onset.trigger);
                ASSERT_GE (onset.trigger, 0);
                ASSERT_GE (onset.sound, 0);
                // The attack (10 ms) reaches half its level within about 5 ms; the first
                // grain comes within one period of the note (4.5 ms at 220 Hz).
                EXPECT_LT ((double) (onset.sound - onset.trigger) / rate, 0.015);
                EXPECT_GE (onset.trigger, sent) << "a note cannot start before it arrives";
            }
}
