// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a latency the host learns only from inside a block, and stale dry audio heard after RealTime is switched either way.
#include "core/params/PitchSlots.h"
#include "support/ProcessorRun.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int dryWet = PitchSlots::index (PitchSlot::DryWet);
constexpr int realTime = PitchSlots::index (PitchSlot::RealTime);

void setHostValue (PitchProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
} // namespace

TEST (LatencyReport, IsKnownRightAfterPrepareAndFollowsRealTimeAtOnce)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        PitchProcessor processor;
        processor.setRateAndBufferSizeDetails (rate, 512);
        processor.prepareToPlay (rate, 512);

        // No block has run: a host asking now must already hear the analysis window.
        const int window = processor.getKernel().getLatencySamples();
        EXPECT_GE (window, (int) (rate * 0.02)) << rate;
        EXPECT_EQ (processor.getLatencySamples(), window) << rate;

        setHostValue (processor, "RealTime", 1.0f);
        const int realTime = processor.getKernel().getLatencySamples();
        EXPECT_LT (realTime, window) << rate;
        EXPECT_EQ (processor.getLatencySamples(), realTime) << rate;
        setHostValue (processor, "RealTime", 0.0f);
        EXPECT_EQ (processor.getLatencySamples(), window) << rate;
    }
}

namespace
{
struct Switch
{
    bool realTimeBefore;
    int block;
};

class RealTimeSwitch : public ::testing::TestWithParam<Switch>
{
};
} // namespace

TEST_P (RealTimeSwitch, NothingOfTheInputBeforeTheSwitchIsHeardAfterIt)
{
    const auto [before, block] = GetParam();
    constexpr double rate = 48000.0;
    PitchProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    dktest::setPlainValue (processor, dryWet, 0.0f); // the dry path alone
    for (int v = 0; v < 4; ++v)
        dktest::setPlainValue (processor, PitchSlots::harmonyVoice (v, PitchSlot::Voice1State), 0.0f);

    // RealTime as it starts; then on, off and on again (or the reverse) between
    // stretches, each of tone then silence. The switch comes with the silence.
    const auto tone = dktest::sine (330.0, rate, (size_t) rate);
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), block);
    juce::MidiBuffer midi;
    const int toneBlocks = (int) (0.3 * rate) / block, silentBlocks = (int) (0.2 * rate) / block;

    bool mode = before;
    for (int stretch = 0; stretch < 4; ++stretch)
    {
        dktest::setPlainValue (processor, realTime, mode ? 1.0f : 0.0f);
        for (int b = 0; b < toneBlocks; ++b)
        {
            buffer.clear();
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, tone.data() + (size_t) (b * block) % (tone.size() - (size_t) block), block);
            processor.processBlock (buffer, midi);
        }

        const int latencyBefore = processor.getKernel().getLatencySamples();
        mode = ! mode;
        dktest::setPlainValue (processor, realTime, mode ? 1.0f : 0.0f);
        const int latencyAfter = processor.getKernel().getLatencySamples();
        // The tone ended with the switch. The shorter of the two delays may still carry
        // its last samples; beyond that, nothing of it.
        const int tail = std::min (latencyBefore, latencyAfter);
        double lateEnergy = 0.0;
        for (int b = 0; b < silentBlocks; ++b)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            for (int i = 0; i < block; ++i)
                if (b * block + i >= tail)
                    lateEnergy += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
        }
        EXPECT_LT (lateEnergy, 1.0e-6) << "stretch " << stretch << ", RealTime now " << (mode ? "on" : "off") << ", delay "
                                       << latencyBefore << " -> " << latencyAfter;
    }
}

INSTANTIATE_TEST_SUITE_P (Directions, RealTimeSwitch,
                          ::testing::Values (Switch { false, 64 }, Switch { false, 512 }, Switch { true, 64 }, Switch { true, 512 },
                                             Switch { false, 4096 }),
                          [] (const ::testing::TestParamInfo<Switch>& info) {
                              return std::string (info.param.realTimeBefore ? "FromOn_" : "FromOff_") + std::to_string (info.param.block);
                          });
