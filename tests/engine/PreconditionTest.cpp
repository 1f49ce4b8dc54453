// SPDX-License-Identifier: GPL-3.0-or-later
// Fences misuse of the audio units (blocks longer than a unit holds, channels, buses and voices out of range) that a debug build must stop at and a release build must survive.
#include "core/kernel/Precondition.h"
#include "dsp/BiquadFilter.h"
#include "dsp/DelayLine.h"
#include "dsp/DoubleFilter.h"
#include "engine/pitch/VoicePostProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
struct Misuse
{
    std::string name;
    /** Breaks one rule on a block of 0.5; returns the block. */
    std::function<std::vector<float>()> call;
    /** With assertions off the unit refuses the part it cannot take: the block keeps
        its 0.5 from here on. */
    size_t untouchedFrom = 0;
};

std::vector<Misuse> misuses()
{
    std::vector<Misuse> cases;

    cases.push_back ({ "BiquadFilter channel past the prepared ones", [] {
                          BiquadFilter filter;
                          filter.prepare (2, 48000.0);
                          std::vector<float> block (64, 0.5f);
                          BiquadFilterParameters p;
                          p.cutoff.setConstant (1000.0f);
                          p.resonance.setConstant (0.0f);
                          p.gain.setConstant (0.0f);
                          filter.process (block.data(), 64, 2, &p);
                          return block;
                      } });

    cases.push_back ({ "DelayLine negative channel", [] {
                          DelayLine delay;
                          delay.prepare (1, 48000.0);
                          std::vector<float> block (64, 0.5f);
                          DelayLineParameters p;
                          delay.process (block.data(), 64, -1, &p);
                          return block;
                      } });

    // A chain of some channels fed one block of some length on one channel.
    const auto chainCall = [] (int channels, int count, int channel) {
        return [=] {
            VoicePostProcess chain;
            chain.prepare (channels, 48000.0);
            std::vector<float> block ((size_t) count, 0.5f);
            VoicePostProcessParameters p;
            p.gain.setConstant (1.0f);
            p.delay.setConstant (0.0f);
            chain.process (block.data(), count, channel, &p);
            return block;
        };
    };
    cases.push_back ({ "VoicePostProcess block longer than a unit holds", chainCall (2, maxBlockSize + 100, 0), (size_t) maxBlockSize });
    cases.push_back ({ "VoicePostProcess channel past the prepared ones", chainCall (1, 64, 1) });

    return cases;
}
} // namespace

TEST (Preconditions, MisuseStopsABuildWithAssertions)
{
    if (! DK_ASSERTIONS)
        GTEST_SKIP() << "assertions are off in this build";

    for (const auto& m : misuses())
        EXPECT_DEATH (m.call(), "precondition failed") << m.name;
}

TEST (Preconditions, ReleaseBuildsSurviveTheSameMisuse)
{
    if (DK_ASSERTIONS)
        GTEST_SKIP() << "assertions stop these calls in this build";

    for (const auto& m : misuses())
    {
        const auto block = m.call();
        for (size_t i = m.untouchedFrom; i < block.size(); ++i)
            ASSERT_EQ (block[i], 0.5f) << m.name << " at " << i;
    }
}
