// SPDX-License-Identifier: GPL-3.0-or-later
// Fences LFO 1 running ahead of LFO 2's modulation of its own settings within a block.
#include "core/params/ModulationDestination.h"
#include "core/params/ParameterList.h"
#include "core/params/PitchSlots.h"
#include "engine/PitchDSPKernel.h"
#include "support/KernelHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST (LfoOnLfo, LfoTwoOnLfoOnesRateMovesLfoOneInTheSameBlocks)
{
    // LFO 1 held at its slowest rate (a cycle a minute): only LFO 2 raising that rate makes
    // it cross its middle within a few seconds.
    constexpr int block = 256;
    int crossings[2] {};
    for (const bool routed : { false, true })
    {
        PitchDSPKernel kernel;
        dktest::KernelHarness harness { kernel, 48000.0, block };
        const auto set = [&kernel] (const char* id, float value) {
            kernel.setParameterValue (kernel.getParameterList()->findIndex (id), value, 0);
        };
        set ("RealTime", 1.0f);
        set ("Lfo1State", 1.0f);
        set ("Lfo1FreeRate", 0.015625f);
        set ("Lfo2State", 1.0f);
        set ("Lfo2Amount1", 100.0f);
        if (routed)
        {
            const auto& targets = makeModulationDestinations (lfo2Destinations);
            const auto found = std::find_if (targets.begin(), targets.end(), [] (const auto& d) { return d.name == "Lfo1FreeRate"; });
            ASSERT_NE (found, targets.end());
            set ("Lfo2Destination1", (float) (found - targets.begin()));
        }
        std::vector<float> silence ((size_t) block, 0.0f), lfo;
        for (int b = 0; b < 750; ++b)
        {
            harness.process (silence.data(), block);
            const float* out = kernel.getMidiVoices().getSynth().getVoice (0).getLfoOutput (0);
            lfo.insert (lfo.end(), out, out + block);
        }
        for (size_t i = 1; i < lfo.size(); ++i)
            if (lfo[i - 1] < 0.0f && lfo[i] >= 0.0f)
                ++crossings[routed ? 1 : 0];
    }
    EXPECT_LE (crossings[0], 1) << "LFO 1 alone stays slow";
    EXPECT_GE (crossings[1], 3) << "LFO 2 speeds LFO 1 up";
}
