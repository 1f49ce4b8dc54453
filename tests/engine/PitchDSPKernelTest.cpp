// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a kernel that reports the wrong latency, writes display values while no editor looks, or leaves its parameter buffers and voice table wrong.
#include "core/params/ModulationDestination.h"
#include "core/params/ParameterList.h"
#include "core/params/PitchSlots.h"
#include "engine/PitchDSPKernel.h"
#include "support/KernelHarness.h"
#include "support/TestSignals.h"
#include "support/Yin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

TEST (PitchDSPKernel, LatencyIsTheWindowOrTheVoiceChainsDelayInRealTime)
{
    // Real-time mode still waits for the voices' own chain, whose delay at 0 ms is the
    // delay line's shortest: 129 samples at every rate.
    const std::pair<double, int> cases[] = { { 22050.0, 1024 }, { 44100.0, 2048 }, { 48000.0, 2048 }, { 96000.0, 4096 }, { 192000.0, 8192 } };
    for (const auto& [rate, window] : cases)
    {
        PitchDSPKernel kernel;
        dktest::KernelHarness harness (kernel, rate, 64);
        EXPECT_EQ (kernel.getLatencySamples(), window) << rate;

        // The requested mode counts from the next query, before any block runs.
        kernel.setParameterValue (PitchSlots::index (PitchSlot::RealTime), 1.0f, 0);
        EXPECT_EQ (kernel.getLatencySamples(), 129);
        kernel.setParameterValue (PitchSlots::index (PitchSlot::RealTime), 0.0f, 0);
        EXPECT_EQ (kernel.getLatencySamples(), window);
    }
}

TEST (PitchDSPKernel, DisplayValuesAreWrittenOnlyWhileTheEditorIsOpen)
{
    PitchDSPKernel kernel;
    dktest::KernelHarness harness (kernel, 44100.0, 512);
    const auto signal = dktest::voiceLike (220.0, 44100.0, 512 * 40);
    const int voice1Meter = PitchSlots::index (PitchSlot::Voice1Meter);
    auto* meter = kernel.getDisplayValues (voice1Meter);
    auto* dryWet = kernel.getDisplayValues (PitchSlots::index (PitchSlot::DryWet));
    ASSERT_NE (meter, nullptr);
    ASSERT_NE (dryWet, nullptr);

    // A fresh kernel: no editor has opened, so nothing reads the display values yet.
    for (int b = 0; b < 20; ++b)
        harness.process (signal.data() + b * 512, 512);
    EXPECT_EQ (meter[0].load(), 0.0f);
    EXPECT_EQ (dryWet[0].load(), 0.0f);

    // Open: the voice's meter shows its level, the parameter its normalised value.
    kernel.editorOpen = true;
    for (int b = 20; b < 40; ++b)
        harness.process (signal.data() + b * 512, 512);
    EXPECT_GT (meter[0].load(), 50.0f);
    EXPECT_FLOAT_EQ (dryWet[0].load(), 1.0f);

    // Closed again: nothing moves any more.
    kernel.editorOpen = false;
    const float frozen = meter[0].load();
    std::vector<float> silence (512, 0.0f);
    for (int b = 0; b < 20; ++b)
        harness.process (silence.data(), 512);
    EXPECT_EQ (meter[0].load(), frozen);
}

TEST (PitchDSPKernel, OneCallForEveryBusRendersWhatACallPerBusDoes)
{
    // The processor clears the buses past the input and hands every bus over in one call;
    // the kernel then leaves a silent voice's bus alone. Voices switch on and off, notes
    // start and end (their messages wait for the input's latency, which cuts calls into
    // pieces), and blocks change length, longer ones after shorter.
    PitchDSPKernel perBus, oneCall;
    dktest::KernelHarness reference (perBus, 48000.0, 512), harness (oneCall, 48000.0, 512);
    harness.kernel.outputArrivesSilent.fill (true);
    harness.kernel.outputArrivesSilent[0] = false;
    const auto tone = dktest::voiceLike (220.0, 48000.0, 48000, 30.0);
    const int lengths[] = { 64, 173, 512, 64, 1, 300 };
    const auto both = [&] (auto&& act) {
        act (perBus);
        act (oneCall);
    };
    const auto note = [] (PitchDSPKernel& k, uint8_t status, uint8_t key) {
        const uint8_t message[] = { status, key, 100 };
        k.handleMidiMessage (message, 0, 0);
    };
    both ([] (PitchDSPKernel& k) { k.setParameterValue (PitchSlots::index (PitchSlot::Voice2State), 1.0f, 0); });

    std::array<bool, dktest::KernelHarness::numOutputBuses> sounded {};
    size_t at = 0;
    for (int block = 0; block < 240; ++block)
    {
        const bool voice3On = (block / 40) % 2 == 1;
        both ([&] (PitchDSPKernel& k) {
            k.setParameterValue (PitchSlots::index (PitchSlot::Voice3State), voice3On ? 1.0f : 0.0f, 0);
            if (block % 60 == 10)
                note (k, 0x90, (uint8_t) (60 + block / 60));
            if (block % 60 == 45)
                note (k, 0x80, (uint8_t) (60 + block / 60));
        });
        const int n = lengths[(size_t) block % std::size (lengths)];
        if (at + (size_t) n > tone.size())
            at = 0;
        for (auto& bus : harness.outputs)
            for (auto& channel : bus)
                std::fill (channel.begin(), channel.end(), 0.0f);
        reference.process (tone.data() + at, n);
        for (auto& channel : harness.input)
            std::copy (tone.data() + at, tone.data() + at + n, channel.begin());
        oneCall.setChannelLists (harness.inputList.data(), 1, harness.outputList.data(), dktest::KernelHarness::numOutputBuses);
        oneCall.processBuses (n, 0, dktest::KernelHarness::numOutputBuses);
        at += (size_t) n;

        for (int bus = 0; bus < dktest::KernelHarness::numOutputBuses; ++bus)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const float expected = reference.outputs[(size_t) bus][(size_t) c][(size_t) i];
                    ASSERT_EQ (harness.outputs[(size_t) bus][(size_t) c][(size_t) i], expected)
                        << "bus " << bus << ", channel " << c << ", sample " << i << " of block " << block;
                    sounded[(size_t) bus] = sounded[(size_t) bus] || expected != 0.0f;
                }
    }
    // The run did reach the buses it means to: main, two harmony voices, a MIDI voice, all MIDI voices.
    for (int bus : { 0, 2, 3, 5, 13 })
        EXPECT_TRUE (sounded[(size_t) bus]) << "bus " << bus;
}

TEST (PitchDSPKernel, TheMidiMeterShowsASoundingNoteAndEmptiesAWindowAfterTheVoicesFallSilent)
{
    PitchDSPKernel kernel;
    kernel.editorOpen = true; // the meter is written for an editor that shows it
    kernel.setParameterValue (PitchSlots::index (PitchSlot::RealTime), 1.0f, 0);
    dktest::KernelHarness harness (kernel, 48000.0, 64);
    const auto signal = dktest::voiceLike (220.0, 48000.0, 64 * 2000);
    auto* meter = kernel.getDisplayValues (PitchSlots::index (PitchSlot::MidiMeter));
    ASSERT_NE (meter, nullptr);
    auto anyVoiceActive = [&kernel] {
        for (int v = 0; v < PitchPolySynth::voiceCount; ++v)
            if (kernel.getMidiVoices().getSynth().getVoice (v).isVoiceActive())
                return true;
        return false;
    };

    int b = 0;
    for (; b < 100; ++b)
        harness.process (signal.data() + b * 64, 64);
    EXPECT_EQ (meter[0].load(), 0.0f);

    const uint8_t on[] = { 0x90, 60, 100 };
    kernel.handleMidiMessage (on, 0, 0);
    float loudest = 0.0f;
    for (; b < 400; ++b)
    {
        harness.process (signal.data() + b * 64, 64);
        loudest = std::max (loudest, meter[0].load());
    }
    EXPECT_GT (loudest, 40.0f);

    const uint8_t off[] = { 0x80, 60, 0 };
    kernel.handleMidiMessage (off, 0, 0);
    for (; b < 2000 && anyVoiceActive(); ++b)
        harness.process (signal.data() + b * 64, 64);
    ASSERT_FALSE (anyVoiceActive());
    for (int quiet = 0; quiet < 1024 / 64 && b < 2000; ++quiet, ++b)
        harness.process (signal.data() + b * 64, 64);
    EXPECT_EQ (meter[0].load(), 0.0f);
}

TEST (PitchDSPKernel, ModulatedParameterTable)
{
    const auto& table = PitchDSPKernel::modulatedParameterTable();
    EXPECT_EQ (table.size(), 67u);
    std::set<int> indices;
    int perVoice = 0;
    for (const auto& [index, voices] : table)
    {
        indices.insert (index);
        perVoice += voices ? 1 : 0;
    }
    EXPECT_EQ (indices.size(), 67u);
    EXPECT_EQ (perVoice, 11 + 14 + 2);
    EXPECT_EQ (table.front(), (PitchDSPKernel::ModulatedParameter { PitchSlots::index (PitchSlot::QuantizeSpeed), false }));
    EXPECT_EQ (table.back(), (PitchDSPKernel::ModulatedParameter { PitchSlots::index (PitchSlot::SequencerAmount2), true }));
    EXPECT_EQ (PitchDSPKernel::copyModulatedParameterTable(), table);
}

TEST (PitchDSPKernel, HarmonyVoiceSlotsDriveTheirOwnShifterVoice)
{
    // Harmony voice k is shifter voice k: its state switches it and its pitch-shifting
    // mode sets its pitch mode, and no other voice's.
    PitchDSPKernel kernel;
    dktest::KernelHarness harness (kernel, 44100.0, 64);
    const std::vector<float> silence (64, 0.0f);
    for (int k = 0; k < PitchDSPKernel::numHarmonyVoices; ++k)
    {
        for (int v = 0; v < PitchDSPKernel::numHarmonyVoices; ++v)
        {
            kernel.setParameterValue (PitchSlots::harmonyVoice (v, PitchSlot::Voice1State), v == k ? 1.0f : 0.0f, 0);
            kernel.setParameterValue (PitchSlots::harmonyVoice (v, PitchSlot::Voice1PitchShiftingMode), v == k ? 1.0f : 0.0f, 0);
        }
        harness.process (silence.data(), 64);
        for (int v = 0; v < PitchDSPKernel::numHarmonyVoices; ++v)
        {
            EXPECT_EQ (kernel.getShifter().getVoice (v).isActive(), v == k) << k << " " << v;
            EXPECT_EQ (kernel.getShifter().getVoice (v).getPitchMode(), v == k ? 1 : 0) << k << " " << v;
        }
    }
}

TEST (PitchDSPKernel, VoiceStatesAndTuneCorrectionBits)
{
    PitchDSPKernel kernel;
    dktest::KernelHarness harness (kernel, 44100.0, 64);
    const std::vector<float> silence (64, 0.0f);
    harness.process (silence.data(), 64);

    auto& shifter = kernel.getShifter();
    EXPECT_TRUE (shifter.getVoice (0).isActive()); // Voice1State defaults on
    EXPECT_FALSE (shifter.getVoice (1).isActive());

    // Bit 0 is every MIDI voice, bits 1-4 the harmony voices.
    kernel.setParameterValue (PitchSlots::index (PitchSlot::TuneCorrection), 1.0f, 0);
    harness.process (silence.data(), 64);
    for (int v = 0; v < 15; ++v)
        EXPECT_EQ (shifter.getVoice (v).getCorrectionEnable(), v >= 4 ? 1.0f : 0.0f) << v;
    kernel.setParameterValue (PitchSlots::index (PitchSlot::TuneCorrection), 30.0f, 0);
    harness.process (silence.data(), 64);
    for (int v = 0; v < 15; ++v)
        EXPECT_EQ (shifter.getVoice (v).getCorrectionEnable(), v < 4 ? 1.0f : 0.0f) << v;

    // Switching a voice off resets it (its grains go); on again it starts afresh.
    const auto tone = dktest::voiceLike (220.0, 44100.0, 64 * 80);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::Voice2State), 1.0f, 0);
    for (int b = 0; b < 80; ++b)
        harness.process (tone.data() + b * 64, 64);
    EXPECT_TRUE (shifter.getVoice (1).isActive());
    EXPECT_GT (shifter.getVoice (1).getNumGrains(), 0);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::Voice2State), 0.0f, 0);
    harness.process (tone.data(), 64);
    EXPECT_FALSE (shifter.getVoice (1).isActive());
    EXPECT_EQ (shifter.getVoice (1).getNumGrains(), 0);

    // Key and scale reach every voice; the scale through its choice text.
    kernel.setParameterValue (PitchSlots::index (PitchSlot::Key), 9.0f, 0);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::Scale), 6.0f, 0);
    harness.process (silence.data(), 64);
    for (int v = 0; v < 15; ++v)
    {
        EXPECT_EQ (shifter.getVoice (v).getKey(), 9);
        EXPECT_EQ (shifter.getVoice (v).getScale(), (ScaleDegrees { 0, 3, 5, 7, 10 }));
    }
}

TEST (PitchDSPKernel, SecondPrepareWithMoreChannelsKeepsWorking)
{
    PitchDSPKernel kernel;
    {
        dktest::KernelHarness mono (kernel, 48000.0, 256, 1);
        const auto signal = dktest::voiceLike (200.0, 48000.0, 256);
        mono.process (signal.data(), 256);
    }
    dktest::KernelHarness stereo (kernel, 48000.0, 256, 2);
    const auto signal = dktest::voiceLike (200.0, 48000.0, 256 * 30);
    for (int b = 0; b < 30; ++b)
        stereo.process (signal.data() + b * 256, 256);
    double energy = 0.0;
    for (float x : stereo.outputs[1][1])
        energy += (double) x * x;
    EXPECT_GT (energy, 0.0);
}

namespace
{
int envelopeDestination (const std::string& name)
{
    const auto list = makeModulationDestinations (envelopeDestinations);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return (int) i;
    return -1;
}

/** Voice 1's pitch (Hz) after running a steady tone with the given settings. */
double voice1Pitch (const std::vector<std::pair<int, float>>& settings)
{
    const double rate = 44100.0;
    PitchDSPKernel kernel;
    dktest::KernelHarness harness (kernel, rate, 512);
    for (const auto& [index, value] : settings)
        kernel.setParameterValue (index, value, 0);
    const auto signal = dktest::voiceLike (196.0, rate, 512 * 120, 0.0, 5.5, 0.8f);
    std::vector<float> out;
    for (int b = 0; b < 120; ++b)
    {
        harness.process (signal.data() + b * 512, 512);
        out.insert (out.end(), harness.outputs[1][0].begin(), harness.outputs[1][0].begin() + 512);
    }
    return dktest::yinMedian (out, (size_t) (rate * 0.6), out.size(), rate);
}
} // namespace

TEST (PitchDSPKernel, EnvelopeOfTheInputModulatesItsTarget)
{
    const int voice1PitchTarget = envelopeDestination ("Voice1Pitch");
    ASSERT_GT (voice1PitchTarget, 0);
    const double plain = voice1Pitch ({});
    EXPECT_NEAR (dktest::centsBetween (plain, 196.0), 0.0, 5.0);

    // A loud input, the envelope on Voice1Pitch at full amount: the voice goes up.
    const double raised = voice1Pitch ({ { PitchSlots::index (PitchSlot::EnvelopeState), 1.0f },
                                         { PitchSlots::index (PitchSlot::EnvelopeDestination1), (float) voice1PitchTarget },
                                         { PitchSlots::index (PitchSlot::EnvelopeAmount1), 100.0f } });
    EXPECT_GT (dktest::centsBetween (raised, 196.0), 90.0);

    // The pass stops at the first slot without a destination: slot 2 alone does nothing.
    const double second = voice1Pitch ({ { PitchSlots::index (PitchSlot::EnvelopeState), 1.0f },
                                         { PitchSlots::index (PitchSlot::EnvelopeDestination2), (float) voice1PitchTarget },
                                         { PitchSlots::index (PitchSlot::EnvelopeAmount2), 100.0f } });
    EXPECT_NEAR (dktest::centsBetween (second, 196.0), 0.0, 5.0);

    // Off, the envelope does nothing either.
    const double off = voice1Pitch ({ { PitchSlots::index (PitchSlot::EnvelopeDestination1), (float) voice1PitchTarget },
                                      { PitchSlots::index (PitchSlot::EnvelopeAmount1), 100.0f } });
    EXPECT_NEAR (dktest::centsBetween (off, 196.0), 0.0, 5.0);
}

TEST (PitchDSPKernel, SubBlocksWriteFromTheirStartSample)
{
    // Split host blocks must give the same dry path and voice buses as whole ones: each
    // sub-block reads and writes from its start sample.
    const double rate = 44100.0;
    const int block = 512;
    const auto signal = dktest::voiceLike (220.0, rate, (size_t) block * 60);
    PitchDSPKernel whole, split;
    dktest::KernelHarness a (whole, rate, block), b (split, rate, block);
    for (auto* k : { &whole, &split })
        k->setParameterValue (PitchSlots::index (PitchSlot::DryWet), 50.0f, 0);

    double largestDifference = 0.0, voiceEnergy = 0.0;
    for (int i = 0; i < 60; ++i)
    {
        a.process (signal.data() + i * block, block);
        b.processSplit (signal.data() + i * block, block, { 100, 101, 377 });
        for (int bus : { 0, 1 })
            for (int s = 0; s < block; ++s)
            {
                largestDifference = std::max (largestDifference, (double) std::abs (a.outputs[(size_t) bus][0][(size_t) s]
                                                                                    - b.outputs[(size_t) bus][0][(size_t) s]));
                if (bus == 1 && i > 20)
                    voiceEnergy += (double) b.outputs[1][0][(size_t) s] * b.outputs[1][0][(size_t) s];
            }
    }
    EXPECT_GT (voiceEnergy, 1.0);
    // The detected pitch glides from block starts, so the voices may differ by a hair.
    EXPECT_LT (largestDifference, 0.02);
}

// The dry ring is as long as the latency and a block: a host that prepares again at a
// higher rate (a longer window) must find the dry path waiting the whole new latency.
TEST (PitchDSPKernel, TheDryPathWaitsTheWholeLatencyAfterARePrepareAtAHigherRate)
{
    PitchDSPKernel kernel;
    dktest::KernelHarness harness (kernel, 48000.0, 64);
    prepareKernel (kernel, 48000.0, 2, 64);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::DryWet), 0.0f, 0); // the dry signal alone
    kernel.setParameterValue (PitchSlots::index (PitchSlot::OutputGain), 0.0f, 0);
    const auto before = dktest::voiceLike (200.0, 48000.0, 64 * 40);
    for (int b = 0; b < 40; ++b)
        harness.process (before.data() + b * 64, 64);

    // The harness prepared for long blocks first: only the window at 192 kHz outgrows that.
    prepareKernel (kernel, 192000.0, 2, 64);
    const int latency = kernel.getLatencySamples();
    ASSERT_EQ (latency, 8192);
    const int blocks = 2 * latency / 64;
    const auto input = dktest::voiceLike (230.0, 192000.0, 64 * blocks);
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        harness.process (input.data() + b * 64, 64);
        out.insert (out.end(), harness.outputs[0][0].begin(), harness.outputs[0][0].begin() + 64);
    }
    double worst = 0.0;
    for (size_t i = (size_t) latency; i < out.size(); ++i)
        worst = std::max (worst, (double) std::abs (out[i] - input[i - (size_t) latency]));
    EXPECT_LT (worst, 1.0e-6);
}

namespace
{
/** The dry signal alone, at unity gain, in the mode asked for. */
void playDryOnly (PitchDSPKernel& kernel, bool realTime)
{
    kernel.setParameterValue (PitchSlots::index (PitchSlot::RealTime), realTime ? 1.0f : 0.0f, 0);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::DryWet), 0.0f, 0);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::OutputGain), 0.0f, 0);
}
} // namespace

TEST (PitchDSPKernel, TheDryPathIsTheInputDelayedByTheLatencyWhereItWrapsRoundItsRing)
{
    // The dry samples are read where they lie in the delay's ring unless they wrap round
    // its end: block lengths and latencies that put a block across that end, and ones
    // that never do, must give the same delayed input.
    struct Case
    {
        double rate;
        int block;
        bool realTime;
    };
    for (const auto c : { Case { 48000.0, 64, false }, Case { 48000.0, 64, true }, Case { 48000.0, 37, false }, Case { 44100.0, 1000, true },
                          Case { 96000.0, 100, false } })
    {
        PitchDSPKernel kernel;
        dktest::KernelHarness harness (kernel, c.rate, c.block);
        playDryOnly (kernel, c.realTime);
        const int latency = kernel.getLatencySamples();
        const int blocks = (6 * 8192 + latency) / c.block + 1; // longer than any ring these rates take
        const auto input = dktest::voiceLike (210.0, c.rate, c.block * blocks);
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            harness.process (input.data() + b * c.block, c.block);
            out.insert (out.end(), harness.outputs[0][0].begin(), harness.outputs[0][0].begin() + c.block);
        }
        // From 8192 samples on: the first blocks, where the mode asked for before them
        // comes in, are left out; the rings wrap several times after that.
        double worst = 0.0;
        for (size_t i = (size_t) std::max (latency, 8192); i < out.size(); ++i)
            worst = std::max (worst, (double) std::abs (out[i] - input[i - (size_t) latency]));
        EXPECT_LT (worst, 1.0e-6) << c.rate << " Hz, blocks of " << c.block << ", real time " << c.realTime;
    }
}

TEST (PitchDSPKernel, EachChannelsDryPathIsItsOwnInputDelayedWhileTheChannelsPartAndMeet)
{
    // While both channels hold the same bits, the second reads the first's dry ring. Each
    // channel's dry path must stay its own input one latency late as the channels part for a
    // stretch or a single sample, differ only in a zero's sign, and meet again for long
    // enough to share a ring once more.
    struct Case
    {
        double rate;
        int block;
        bool realTime;
    };
    for (const auto c : { Case { 48000.0, 64, false }, Case { 48000.0, 37, true }, Case { 44100.0, 1000, false }, Case { 96000.0, 100, true } })
    {
        PitchDSPKernel kernel;
        dktest::KernelHarness harness (kernel, c.rate, c.block);
        playDryOnly (kernel, c.realTime);
        const int latency = kernel.getLatencySamples();
        const size_t unit = 8192; // at least a ring at these rates and blocks
        const int blocks = (int) (11 * unit) / c.block + 1;
        const auto length = (size_t) (blocks * c.block);
        auto left = dktest::voiceLike (210.0, c.rate, length);
        const auto other = dktest::voiceLike (330.0, c.rate, length, 40.0);
        auto right = left;
        std::copy (other.begin() + (long) (3 * unit), other.begin() + (long) (4 * unit), right.begin() + (long) (3 * unit));
        right[7 * unit + 5] = -right[7 * unit + 5];
        left[9 * unit + 3] = 0.0f;
        right[9 * unit + 3] = -0.0f;
        std::copy (other.begin() + (long) (10 * unit), other.end(), right.begin() + (long) (10 * unit));
        const std::vector<float>* inputs[2] = { &left, &right };

        std::vector<std::vector<float>> out (2);
        for (int b = 0; b < blocks; ++b)
        {
            const float* signals[2] = { left.data() + b * c.block, right.data() + b * c.block };
            harness.processChannels (signals, c.block);
            for (int ch = 0; ch < 2; ++ch)
                out[(size_t) ch].insert (out[(size_t) ch].end(), harness.outputs[0][(size_t) ch].begin(),
                                         harness.outputs[0][(size_t) ch].begin() + c.block);
        }
        // From 8192 samples on, as in the test above: the first blocks take the mode asked for.
        for (int ch = 0; ch < 2; ++ch)
        {
            double worst = 0.0;
            size_t where = 0;
            for (size_t i = (size_t) std::max (latency, 8192); i < length; ++i)
                if (const double error = std::abs (out[(size_t) ch][i] - (*inputs[ch])[i - (size_t) latency]); error > worst)
                {
                    worst = error;
                    where = i;
                }
            EXPECT_LT (worst, 1.0e-6) << c.rate << " Hz, blocks of " << c.block << ", real time " << c.realTime << ", channel " << ch
                                      << ", worst at " << where;
        }
    }
}

// The harmony voices' fine tune is a target only modulation writes: once the modulation
// stops, it must be back at 0, whether or not anything else runs.
TEST (PitchDSPKernel, AHarmonyFineTuneReturnsToZeroWhenItsModulationStops)
{
    const auto destinations = makeModulationDestinations (lfo1Destinations);
    const auto fine = std::find_if (destinations.begin(), destinations.end(), [] (const auto& d) { return d.name == "Voice1Fine"; });
    ASSERT_NE (fine, destinations.end());

    PitchDSPKernel kernel;
    dktest::KernelHarness harness (kernel, 48000.0, 64);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::Lfo1State), 1.0f, 0);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::Lfo1Amount1), 100.0f, 0);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::Lfo1Destination1), (float) (fine - destinations.begin()), 0);
    const auto signal = dktest::voiceLike (200.0, 48000.0, 64 * 400);
    const float* shared = kernel.getMidiVoices().getSynth().getSharedFine (0);
    float moved = 0.0f;
    for (int b = 0; b < 200; ++b)
    {
        harness.process (signal.data() + b * 64, 64);
        moved = std::max (moved, std::abs (shared[0]));
    }
    ASSERT_GT (moved, 0.0f);

    kernel.setParameterValue (PitchSlots::index (PitchSlot::Lfo1State), 0.0f, 0);
    for (int b = 200; b < 203; ++b)
        harness.process (signal.data() + b * 64, 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (shared[i], 0.0f) << i;
}

TEST (PitchDSPKernel, EveryBusHoldsEachPieceOfACallCutWhereAMessageFallsDue)
{
    // Outside real-time mode a note waits for the input's latency and falls due inside a
    // later call, which the kernel then renders in pieces; the processor instead ends its
    // calls there. A harmony voice and the MIDI voices sound across the cuts, and every bus
    // must carry the same samples either way.
    PitchDSPKernel whole, cut;
    dktest::KernelHarness wholeHarness (whole, 48000.0, 512), cutHarness (cut, 48000.0, 512);
    for (auto* k : { &whole, &cut })
        k->setParameterValue (PitchSlots::index (PitchSlot::Voice1Pitch), 7.0f, 0);
    const auto tone = dktest::voiceLike (220.0, 48000.0, 48000, 30.0);
    const int block = 512;
    int cutCalls = 0;
    for (int b = 0; b < 80; ++b)
    {
        const float* signal = tone.data() + (size_t) ((b * block) % (48000 - block));
        if (b % 10 == 3 || b % 10 == 7)
            for (auto* k : { &whole, &cut })
            {
                const uint8_t message[] = { (uint8_t) (b % 10 == 3 ? 0x90 : 0x80), (uint8_t) (57 + b / 10), 100 };
                k->handleMidiMessage (message, 0, 100);
            }
        wholeHarness.process (signal, block);

        for (auto& channel : cutHarness.input)
            std::copy (signal, signal + block, channel.begin());
        cut.setChannelLists (cutHarness.inputList.data(), 1, cutHarness.outputList.data(), dktest::KernelHarness::numOutputBuses);
        for (int done = 0; done < block;)
        {
            const int piece = std::min (block - done, std::max (1, cut.samplesUntilPieceEnd (done)));
            for (int bus = 0; bus < dktest::KernelHarness::numOutputBuses; ++bus)
                cut.process (piece, done, bus);
            cutCalls += piece < block ? 1 : 0;
            done += piece;
        }

        for (int bus = 0; bus < dktest::KernelHarness::numOutputBuses; ++bus)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    ASSERT_EQ (wholeHarness.outputs[(size_t) bus][(size_t) c][(size_t) i], cutHarness.outputs[(size_t) bus][(size_t) c][(size_t) i])
                        << "bus " << bus << ", channel " << c << ", sample " << i << " of block " << b;
    }
    // The messages did fall due inside calls.
    EXPECT_GT (cutCalls, 0);
}
