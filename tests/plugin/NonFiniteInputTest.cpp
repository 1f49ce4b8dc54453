// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a plug-in silenced for good by one non-finite input sample: NaN and infinities in the input must leave every bus finite once finite input resumes.
#include "core/params/PitchSlots.h"
#include "support/ProcessorRun.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
struct RateAndBlock
{
    double rate;
    int block;
};

class NonFiniteInput : public ::testing::TestWithParam<RateAndBlock>
{
};
} // namespace

TEST_P (NonFiniteInput, EveryBusIsFiniteWithinOneWindowOfTheLastBadSample)
{
    const auto [rate, block] = GetParam();
    const auto length = (size_t) (rate * 0.5);
    std::vector<float> input (length);
    std::mt19937 generator (7);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    for (auto& x : input)
        x = noise (generator);

    // A stretch of faults from upstream: NaN, both infinities, then NaN again.
    const size_t badStart = length / 4, badEnd = badStart + 300;
    for (size_t i = badStart; i < badEnd; ++i)
    {
        const auto k = (i - badStart) / 75;
        input[i] = k == 1   ? std::numeric_limits<float>::infinity()
                   : k == 2 ? -std::numeric_limits<float>::infinity()
                            : std::numeric_limits<float>::quiet_NaN();
    }

    // The envelope on, with a target.
    std::vector<std::pair<int, float>> settings { { PitchSlots::index (PitchSlot::EnvelopeState), 1.0f },
                                                  { PitchSlots::index (PitchSlot::EnvelopeDestination1), 3.0f } };
    for (int v = 0; v < 4; ++v)
    {
        settings.push_back ({ PitchSlots::harmonyVoice (v, PitchSlot::Voice1State), 1.0f });
        settings.push_back ({ PitchSlots::harmonyVoice (v, PitchSlot::Voice1Pitch), (float) (3 * v - 5) });
        settings.push_back ({ PitchSlots::harmonyVoice (v, PitchSlot::Voice1Filter), 0.9f }); // the tone filter away from its rest position
    }
    const std::vector<dktest::TimedMidi> midi { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                                { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) } };

    PitchProcessor processor;
    const auto run = dktest::runProcessor (processor, input, rate, block, settings, midi);
    ASSERT_GT (run.latency, 0);

    const size_t recovered = badEnd + (size_t) run.latency;
    for (size_t b = 0; b < run.buses.size(); ++b)
        for (size_t c = 0; c < run.buses[b].size(); ++c)
        {
            const auto& x = run.buses[b][c];
            for (size_t i = recovered; i < x.size(); ++i)
                ASSERT_TRUE (std::isfinite (x[i])) << "bus " << b << ", channel " << c << ", sample " << i;
        }

    // And the engine still sounds: the main output and the first voice carry the noise.
    for (int bus : { 0, 1 })
    {
        double energy = 0.0;
        const auto& x = run.channel (bus, 0);
        for (size_t i = recovered; i < x.size(); ++i)
            energy += (double) x[i] * x[i];
        EXPECT_GT (energy, 1.0) << "bus " << bus;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Grid, NonFiniteInput,
    ::testing::ValuesIn ([] {
        std::vector<RateAndBlock> cases;
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (int block : { 1, 64, 512, 4096 })
                cases.push_back ({ rate, block });
        return cases;
    }()),
    [] (const ::testing::TestParamInfo<RateAndBlock>& info) {
        return std::to_string ((int) info.param.rate) + "Hz_" + std::to_string (info.param.block);
    });
