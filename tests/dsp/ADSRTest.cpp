// SPDX-License-Identifier: GPL-3.0-or-later
// Fences wrong envelope stage times, missed or spurious note starts, and stuck fades.

#include "dsp/ADSR.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using DorvikDSP::ADSR;

namespace
{
// At 48 kHz, the 10 ms attack is 480 samples, and the 100 ms decay and release are 4800 samples
// each.
struct EnvelopeRun
{
    explicit EnvelopeRun (double rate = 48000.0)
    {
        adsr.prepare (1, rate);
        adsr.reset();
        adsr.squareOutput = false;
        params.attackMs.setConstant (10.0f);
        params.decayMs.setConstant (100.0f);
        params.sustain.setConstant (0.5f);
        params.releaseMs.setConstant (100.0f);
    }

    /** Runs count samples with a constant gate and velocity, in blocks. */
    std::vector<float> run (int count, float gate, float velocity = 1.0f, int blockLength = 4096)
    {
        // Gate and velocity are constant full-length buffers, each block gets pointers offset by
        // start, and no trigger buffer is passed.
        std::vector<float> out ((size_t) count), g ((size_t) count, gate), v ((size_t) count, velocity);
        for (int start = 0; start < count; start += blockLength)
        {
            // The last block can be short: 1000 samples in blocks of 333 run as 333, 333, 333 and
            // 1.
            const auto n = std::min (blockLength, count - start);
            adsr.process (out.data() + start, n, g.data() + start, v.data() + start, nullptr, &params);
        }
        return out;
    }

    ADSR adsr;
    DorvikDSP::ADSRParameters params;
};

// Returns the index of the first sample at or above level, or -1 if none reaches it.
int firstAtLeast (const std::vector<float>& s, float level)
{
    for (int i = 0; i < (int) s.size(); ++i)
        if (s[(size_t) i] >= level)
            return i;
    return -1;
}
} // namespace

TEST (ADSR, AttackIsALineReachingTheVelocityInTheAttackTime)
{
    EnvelopeRun e;
    const auto out = e.run (1000, 1.0f);
    EXPECT_EQ (out[0], 0.0f); // the one damping sample
    EXPECT_EQ (out[1], 0.0f);
    // The line starts after sample 1, so sample 241 is 240 of the 480 attack steps in, which is
    // half; the top is reached at 1 + 480 = 481.
    EXPECT_NEAR (out[241], 0.5f, 1e-4f);
    EXPECT_EQ (firstAtLeast (out, 1.0f - 1e-5f), 481);
}

TEST (ADSR, DecayApproachesSustainWithTheDecayTimeConstant)
{
    EnvelopeRun e;
    // The decay starts at 481; one 4800-sample time constant later, the remaining 0.5 above
    // sustain has shrunk to 0.5/e.
    const auto out = e.run (481 + 4800 * 3, 1.0f);
    // After one decay time the remaining distance to sustain has fallen to 1/e.
    EXPECT_NEAR (out[481 + 4800], 0.5f + 0.5f * std::exp (-1.0f), 2e-3f);
    EXPECT_NEAR (out[481 + 9600], 0.5f + 0.5f * std::exp (-2.0f), 2e-3f);
    for (auto v : out)
        ASSERT_GE (v, 0.0f);
    EXPECT_GT (out.back(), 0.5f);
}

TEST (ADSR, ReleaseIsALineToZeroInTheReleaseTime)
{
    EnvelopeRun e;
    // Zero attack and decay settle on sustain 0.8 well within the first 100 samples.
    e.params.attackMs.setConstant (0.0f);
    e.params.decayMs.setConstant (0.0f);
    e.params.sustain.setConstant (0.8f);
    e.run (100, 1.0f);
    ASSERT_NEAR (e.adsr.getLevel(), 0.8f, 1e-6f);

    const auto out = e.run (6000, 0.0f);
    EXPECT_NEAR (out[0], 0.8f, 1e-6f);
    // The 0.8 fall spans 4800 samples, so it reaches 0.4 after 2400 and is 0 by 4801.
    EXPECT_NEAR (out[2400], 0.4f, 1e-4f);
    EXPECT_GT (out[4799], 0.0f);
    EXPECT_EQ (out[4801], 0.0f);
    EXPECT_EQ (out[5999], 0.0f);
}

TEST (ADSR, ZeroAttackJumpsInOneSample)
{
    EnvelopeRun e;
    e.params.attackMs.setConstant (0.0f);
    const auto out = e.run (8, 1.0f, 0.7f);
    // Even with zero attack, sample 1 is still 0; the level reaches the velocity of 0.7 at sample
    // 2.
    EXPECT_EQ (out[1], 0.0f);
    EXPECT_FLOAT_EQ (out[2], 0.7f);
}

TEST (ADSR, OnlyAGateOfExactlyOneStartsANote)
{
    EnvelopeRun e;
    auto out = e.run (2000, 0.5f);
    for (auto v : out)
        ASSERT_EQ (v, 0.0f);

    // 0.5 counted as on, so stepping up to 1.0 is no rising gate either.
    out = e.run (2000, 1.0f);
    for (auto v : out)
        ASSERT_EQ (v, 0.0f);

    e.run (10, 0.0f);
    // Ten samples at gate 0 re-arm the envelope, so this gate of 1 is a true start and peaks at
    // 481 as in the first test.
    out = e.run (600, 1.0f);
    EXPECT_EQ (firstAtLeast (out, 1.0f - 1e-5f), 481);
}

TEST (ADSR, TriggerStartsANoteOnlyWhenAllowed)
{
    for (bool allowed : { false, true })
    {
        EnvelopeRun e;
        e.adsr.triggerStarts = allowed;
        std::vector<float> out (600), gate (600, 0.5f), velocity (600, 1.0f), trigger (600, 0.0f);
        // The trigger fires only on sample 0, while the gate stays at 0.5 throughout.
        trigger[0] = 1.0f;
        // Gate 0.5: on, but never a rising gate of its own.
        e.adsr.process (out.data(), 600, gate.data(), velocity.data(), trigger.data(), &e.params);
        // 600 samples cover the 481-sample attack, so only a started note exceeds 0.9.
        EXPECT_EQ (out[599] > 0.9f, allowed);
    }
}

TEST (ADSR, NewNoteWhileSoundingDampsThenAttacks)
{
    EnvelopeRun e;
    e.params.sustain.setConstant (1.0f);
    // With sustain 1 the level is about 1 here; one gate-0 sample followed by gate 1 makes a new
    // note.
    e.run (1000, 1.0f);
    e.run (1, 0.0f);
    const auto out = e.run (1000, 1.0f);
    // Falls by 1/128 per sample from about 1 to 0, then attacks again.
    EXPECT_NEAR (out[1] - out[2], 1.0f / 128.0f, 1e-5f);
    const auto bottom = (int) (std::min_element (out.begin(), out.begin() + 300) - out.begin());
    // About 1 + 128 samples, since the ramp falls from about 1 at 1/128 per sample.
    EXPECT_NEAR (bottom, 129, 2);
    EXPECT_EQ (out[(size_t) bottom], 0.0f);
    EXPECT_NEAR (out[(size_t) bottom + 241], 0.5f, 0.01f);
}

TEST (ADSR, SkipDampingWithLowerVelocityHoldsTheLevel)
{
    EnvelopeRun e;
    e.adsr.skipDamping = true;
    e.params.sustain.setConstant (1.0f);
    // The second note's velocity of 0.5 is below the first's 0.9; with damping skipped, the level
    // recorded after the one gate-0 sample must stay put.
    e.run (1000, 1.0f, 0.9f);
    e.run (1, 0.0f);
    const auto before = e.adsr.getLevel();
    const auto out = e.run (500, 1.0f, 0.5f);
    EXPECT_NEAR (out[10], before, 1e-6f);
    EXPECT_NEAR (out[499], before, 1e-6f);
}

TEST (ADSR, ForcedFadeEndsAtZeroWhateverTheGate)
{
    EnvelopeRun e;
    e.params.sustain.setConstant (1.0f);
    e.run (1000, 1.0f);
    // Setting the stage directly starts the fade without any gate change.
    e.adsr.stage = ADSR::forcedFade;
    auto out = e.run (200, 1.0f);
    // The fade reaches 0 by sample 129, the same span as the damping ramp.
    EXPECT_EQ (out[129], 0.0f);
    EXPECT_EQ (out[199], 0.0f);
    // A falling gate does not turn the fade into a release.
    out = e.run (1000, 0.0f);
    EXPECT_EQ (*std::max_element (out.begin(), out.end()), 0.0f);
    EXPECT_EQ (e.adsr.stage, ADSR::forcedFade);
}

TEST (ADSR, SquaredOutputIsTheSquareOfTheEnvelope)
{
    EnvelopeRun plain, squared;
    squared.adsr.squareOutput = true;
    const auto a = plain.run (1000, 1.0f);
    const auto b = squared.run (1000, 1.0f);
    // Checks every 37th sample.
    for (int i = 0; i < 1000; i += 37)
        EXPECT_FLOAT_EQ (b[(size_t) i], a[(size_t) i] * a[(size_t) i]);
}

TEST (ADSR, PerSampleTimesAreFollowed)
{
    EnvelopeRun e;
    // A 20 ms attack is 960 samples, so the top comes at 1 + 960 = 961. The 2000 samples run as a
    // single block, so the 4096-long buffer covers every sample index.
    std::vector<float> attack (4096, 20.0f);
    e.params.attackMs.setBuffer (attack.data());
    const auto out = e.run (2000, 1.0f);
    EXPECT_EQ (firstAtLeast (out, 1.0f - 1e-5f), 961);
}

TEST (ADSR, BlockLengthDoesNotChangeTheEnvelope)
{
    // Each block length runs 3000 samples gated on, then 6000 off, and every result must equal the
    // first exactly.
    std::vector<std::vector<float>> runs;
    for (int blockLength : { 1, 64, 333, 4096 })
    {
        EnvelopeRun e;
        auto a = e.run (3000, 1.0f, 0.8f, blockLength);
        auto b = e.run (6000, 0.0f, 0.8f, blockLength);
        a.insert (a.end(), b.begin(), b.end());
        runs.push_back (a);
    }
    for (auto& r : runs)
        EXPECT_EQ (r, runs.front());
}

TEST (ADSR, ZeroSampleRateStaysFinite)
{
    // A sample rate of 0 must still give finite samples throughout.
    EnvelopeRun e (0.0);
    const auto out = e.run (100, 1.0f);
    for (auto v : out)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (ADSR, ANoteRestingOnItsSustainFollowsLaterChanges)
{
    // Sustain 1 at velocity 1: the attack ends exactly on the sustain level, where the
    // envelope rests. Each later change must still move it at once.
    EnvelopeRun e;
    // The buffer is one 64-sample block long, and every run here uses blocks of 64, so each block
    // reads it from index 0.
    std::vector<float> sustain (64, 1.0f);
    e.params.sustain.setBuffer (sustain.data());
    e.run (64 * 40, 1.0f, 1.0f, 64);
    ASSERT_EQ (e.adsr.getLevel(), 1.0f);

    std::fill (sustain.begin() + 32, sustain.end(), 0.5f); // lower from the middle of a block
    auto out = e.run (64, 1.0f, 1.0f, 64);
    EXPECT_EQ (out[31], 1.0f);
    EXPECT_LT (out[63], 1.0f) << "the decay starts where the sustain falls";

    std::fill (sustain.begin(), sustain.end(), 0.5f);
    // The decay began at sample 32 of the previous block, so 32 + (4800 - 32) = 4800 samples, one
    // time constant, have passed by the last sample.
    out = e.run (4800 - 32, 1.0f, 1.0f, 64);
    EXPECT_NEAR (out.back(), 0.5f + 0.5f * std::exp (-1.0f), 2e-3f);

    out = e.run (64, 1.0f, 0.8f, 64); // a lower velocity scales the sustain level
    EXPECT_LT (out[63], out[0]);

    // The run is longer than the 4800-sample release, so the last sample must be 0.
    out = e.run (4800 + 64, 0.0f, 0.8f, 64);
    EXPECT_EQ (out.back(), 0.0f) << "the gate's end releases";
}
