// SPDX-License-Identifier: GPL-3.0-or-later
// Fences host blocks longer than the kernel's 4096-sample limit: every bus must come out as the same audio in short blocks does, with no access beyond the kernel's buffers.
#include "core/params/PitchSlots.h"
#include "support/ProcessorRun.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Four harmony voices on at different intervals, and one MIDI note from the first sample. */
dktest::ProcessorRunResult runVoices (int block)
{
    constexpr double rate = 48000.0;
    const auto input = dktest::voiceLike (160.0, rate, (size_t) (3 * 16384 + 1000), 30.0);
    std::vector<std::pair<int, float>> settings;
    const float pitches[] = { -12.0f, 4.0f, 7.0f, 12.0f };
    for (int v = 0; v < 4; ++v)
    {
        settings.push_back ({ PitchSlots::harmonyVoice (v, PitchSlot::Voice1State), 1.0f });
        settings.push_back ({ PitchSlots::harmonyVoice (v, PitchSlot::Voice1Pitch), pitches[v] });
    }
    const std::vector<dktest::TimedMidi> midi { { 0, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100) } };
    PitchProcessor processor;
    return dktest::runProcessor (processor, input, rate, block, settings, midi);
}
} // namespace

TEST (LongHostBlocks, BlocksCutIntoWholePiecesGiveTheSameAudioAsThePiecesDo)
{
    const auto reference = runVoices (4096);
    for (int block : { 8192, 16384 })
    {
        const auto run = runVoices (block);
        for (size_t b = 0; b < reference.buses.size(); ++b)
            for (size_t c = 0; c < reference.buses[b].size(); ++c)
            {
                const auto& expected = reference.buses[b][c];
                const auto& actual = run.buses[b][c];
                size_t firstDifference = expected.size();
                for (size_t i = 0; i < expected.size(); ++i)
                    if (! (std::abs (expected[i] - actual[i]) <= 1.0e-6f))
                    {
                        firstDifference = i;
                        break;
                    }
                EXPECT_EQ (firstDifference, expected.size()) << "block " << block << ", bus " << b << ", channel " << c;
            }
    }
}

TEST (LongHostBlocks, EveryPieceOfAnUnevenLongBlockSounds)
{
    for (int block : { 5000, 12345 })
    {
        const auto run = runVoices (block);
        for (size_t b = 0; b < run.buses.size(); ++b)
            for (const auto& channel : run.buses[b])
                for (float x : channel)
                    ASSERT_TRUE (std::isfinite (x)) << "block " << block << ", bus " << b;

        // Past the first window, the samples of each block beyond its first 4096 carry
        // the voices as much as the first 4096 do.
        for (int bus = 1; bus <= 5; ++bus)
        {
            const auto& x = run.channel (bus, 0);
            double head = 0.0, tail = 0.0;
            for (size_t start = (size_t) block; start + (size_t) block <= x.size(); start += (size_t) block)
                for (size_t i = 0; i < (size_t) block; ++i)
                    (i < 4096 ? head : tail) += (double) x[start + i] * x[start + i];
            const double headRms = std::sqrt (head / 4096.0), tailRms = std::sqrt (tail / (double) (block - 4096));
            EXPECT_GT (tailRms, 0.3 * headRms) << "block " << block << ", bus " << bus;
            EXPECT_LT (tailRms, 3.0 * headRms) << "block " << block << ", bus " << bus;
        }
    }
}
