// SPDX-License-Identifier: GPL-3.0-or-later
// Fences memory faults and silent or broken output at unusual sample rates and block sizes (run this executable under AddressSanitizer too).
#include "core/params/PitchSlots.h"
#include "support/ProcessorRun.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct RateAndBlock
{
    double rate;
    int block;
};

class SampleRatesAndBlocks : public ::testing::TestWithParam<RateAndBlock>
{
};
} // namespace

TEST_P (SampleRatesAndBlocks, AllVoicesRunClean)
{
    const auto [rate, block] = GetParam();
    // Long enough for two analysis windows at every rate; a low voice with the widest
    // formant and stereo settings reaches furthest into the history.
    const auto input = dktest::voiceLike (70.0, rate, (size_t) (rate * 0.25), 50.0);
    std::vector<std::pair<int, float>> settings { { PitchSlots::index (PitchSlot::DryWet), 60.0f },
                                                  { PitchSlots::index (PitchSlot::TuneCorrection), 31.0f },
                                                  { PitchSlots::index (PitchSlot::Scale), 0.0f } };
    const float pitches[] = { -12.0f, 7.0f, 12.0f, -5.0f };
    for (int v = 0; v < 4; ++v)
    {
        settings.push_back ({ PitchSlots::harmonyVoice (v, PitchSlot::Voice1State), 1.0f });
        settings.push_back ({ PitchSlots::harmonyVoice (v, PitchSlot::Voice1Pitch), pitches[v] });
        settings.push_back ({ PitchSlots::harmonyVoice (v, PitchSlot::Voice1Formant), v % 2 == 0 ? 12.0f : -12.0f });
        settings.push_back ({ PitchSlots::harmonyVoice (v, PitchSlot::Voice1Stereo), v < 2 ? -180.0f : 180.0f });
    }
    PitchProcessor processor;
    const auto run = dktest::runProcessor (processor, input, rate, block, settings);

    const int window = run.latency;
    EXPECT_GE (window, 1024);
    for (size_t b = 0; b < run.buses.size(); ++b)
        for (const auto& channel : run.buses[b])
            for (float x : channel)
                ASSERT_TRUE (std::isfinite (x)) << "bus " << b;

    // Every harmony bus sounds once the window has passed.
    for (int bus = 1; bus <= 4; ++bus)
    {
        double energy = 0.0;
        const auto& x = run.channel (bus, 0);
        for (size_t i = (size_t) (2 * window); i < x.size(); ++i)
            energy += (double) x[i] * x[i];
        EXPECT_GT (energy, 1e-3) << "bus " << bus;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Grid, SampleRatesAndBlocks,
    ::testing::ValuesIn ([] {
        std::vector<RateAndBlock> cases;
        for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
            for (int block : { 1, 64, 511, 4096 })
                cases.push_back ({ rate, block });
        return cases;
    }()),
    [] (const ::testing::TestParamInfo<RateAndBlock>& info) {
        return std::to_string ((int) info.param.rate) + "Hz_" + std::to_string (info.param.block);
    });
