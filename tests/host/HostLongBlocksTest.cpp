// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a plug-in that overruns its buffers (and sounds wrong past 4096 samples) when a host sends blocks longer than the kernel's limit.
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One configuration: the format label, used only in test names and failure messages, the plug-in's
// path, and the block length compared against the 4096-sample reference.
struct Case
{
    const char* format;
    const char* path;
    int block;
};

class HostLongBlocks : public ::testing::TestWithParam<Case>
{
};

/** Every output channel of a run over a 160 Hz tone with one held note, the host's
    default settings (harmony voice 1 on). */
std::vector<std::vector<float>> render (const char* path, int block, int total)
{
    juce::String error;
    auto plugin = PluginHost::load (juce::File (path), 48000.0, block, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin == nullptr)
        return {};

    const int channels = plugin->getTotalNumOutputChannels();
    std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> ((size_t) total));
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += block)
    {
        buffer.clear();
        for (int i = 0; i < block; ++i)
        {
            // The phase comes from the absolute sample index start + i, so the tone runs on
            // unbroken across block boundaries and every block length feeds the plug-in the same
            // signal.
            const auto s = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 160.0 * (start + i) / 48000.0));
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }
        midi.clear();
        // The note goes only into the first block at offset 0, so both runs start it on the same
        // sample.
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
        plugin->processBlock (buffer, midi);
        // Copying a whole block at start needs total to be a multiple of block: 65536 is 16 blocks
        // of 4096, 8 of 8192 or 4 of 16384.
        for (int c = 0; c < channels; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + block, out[(size_t) c].begin() + start);
    }
    plugin->releaseResources();
    return out;
}
} // namespace

TEST_P (HostLongBlocks, LongBlocksSoundAsTheSameAudioInShortBlocks)
{
    const auto [format, path, block] = GetParam();
    // 65536 samples, about 1.37 s at 48 kHz.
    constexpr int total = 4 * 16384;
    const auto reference = render (path, 4096, total);
    const auto run = render (path, block, total);
    ASSERT_FALSE (reference.empty());
    ASSERT_EQ (run.size(), reference.size());

    for (size_t c = 0; c < run.size(); ++c)
    {
        // Stays at total only when every sample matches within 1e-6; otherwise the failure shows
        // the first index that diverges.
        size_t firstDifference = (size_t) total;
        // The negated <= also counts a NaN sample as a difference, since any comparison with NaN
        // is false.
        for (size_t i = 0; i < (size_t) total; ++i)
            if (! (std::abs (run[c][i] - reference[c][i]) <= 1.0e-6f))
            {
                firstDifference = i;
                break;
            }
        EXPECT_EQ (firstDifference, (size_t) total) << format << ", block " << block << ", output channel " << c;
    }
}

// Each instance is named from its format and block, such as VST3_16384.
INSTANTIATE_TEST_SUITE_P (Formats, HostLongBlocks,
                          ::testing::Values (Case { "VST3", DK_VST3_PATH, 8192 }, Case { "VST3", DK_VST3_PATH, 16384 },
                                             Case { "LV2", DK_LV2_PATH, 16384 }),
                          [] (const auto& info) { return std::string (info.param.format) + "_" + std::to_string (info.param.block); });
