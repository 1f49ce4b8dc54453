// SPDX-License-Identifier: GPL-3.0-or-later
// Fences ramps that miss their target at block boundaries, jump when retargeted, or lose/tear targets posted from another thread.
#include "core/math/LinearRamp.h"
#include "core/params/ParameterSmoothing.h"
#include "dsp/ChannelExpression.h"
#include "dsp/RampState.h"
#include "dsp/Smooth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Copies the len values the returned pointer shows, and passes the changed flag back only when a
// place for it is given.
std::vector<float> renderBlock (LinearRamp& ramp, uint64_t len, bool* changedOut = nullptr)
{
    bool changed = false;
    const float* b = ramp.render (len, changed);
    if (changedOut != nullptr)
        *changedOut = changed;
    return std::vector<float> (b, b + len);
}

TEST (LinearRamp, ZeroToOneOverHundredSamplesInBlocksOf64LandsExactly)
{
    LinearRamp ramp (0.0f);
    // A step of 0.01 per sample for 100 samples; the first sample is the start value itself.
    ramp.setTarget (1.0f, 100);

    const auto first = renderBlock (ramp, 64);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_NEAR (first[i], 0.01f * (float) i, 1e-6f) << i;
    EXPECT_EQ (first[0], 0.0f);
    // 64 of the 100 steps are used, which leaves 36 for the next block.
    EXPECT_EQ (ramp.getRemaining(), 36u);

    const auto second = renderBlock (ramp, 64);
    for (size_t i = 0; i < 36; ++i)
        EXPECT_NEAR (second[i], 0.64f + 0.01f * (float) i, 1e-6f) << i;
    for (size_t i = 36; i < 64; ++i)
        EXPECT_EQ (second[i], 1.0f) << i;
    EXPECT_EQ (ramp.getRemaining(), 0u);

    // Every sample rises monotonically and never overshoots.
    for (size_t i = 1; i < 64; ++i)
        EXPECT_GE (second[i], second[i - 1]);
}

TEST (LinearRamp, SteadyRampRewritesOnlyWhenTheLengthChanges)
{
    // The constructor's value is where the ramp rests; no target has been set.
    LinearRamp ramp (0.5f);
    bool changed = false;
    auto b = renderBlock (ramp, 32, &changed);
    // The first render counts as a change because nothing has been written before it.
    EXPECT_TRUE (changed);
    EXPECT_EQ (b[31], 0.5f);
    renderBlock (ramp, 32, &changed);
    EXPECT_FALSE (changed);
    renderBlock (ramp, 48, &changed);
    EXPECT_TRUE (changed);
}

TEST (LinearRamp, RestingRampCutIntoShorterBlocksKeepsItsValueWithoutRewriting)
{
    // Blocks are cut at MIDI events: a resting value must survive shorter and longer
    // blocks alike, and only a block longer than all before it may count as a change.
    struct Step
    {
        uint64_t length;
        bool changed;
    };
    // Only 64, the first length, and 128, the first longer than all before it, report a change;
    // the repeated 128 and every shorter block report none.
    const Step steps[] = { { 64, true }, { 20, false }, { 44, false }, { 64, false }, { 1, false }, { 63, false }, { 128, true }, { 64, false }, { 128, false } };

    LinearRamp ramp (0.0f);
    // A zero-length target jumps at once, so the ramp rests at 0.3 from the first block.
    ramp.setTarget (0.3f, 0);
    for (const auto& step : steps)
    {
        bool changed = false;
        const auto b = renderBlock (ramp, step.length, &changed);
        EXPECT_EQ (changed, step.changed) << step.length;
        for (size_t i = 0; i < b.size(); ++i)
            ASSERT_EQ (b[i], 0.3f) << step.length << " " << i;
        EXPECT_TRUE (ramp.isResting());
    }

    // A glide that ends inside a short block rests over the longest length again.
    ramp.setTarget (-1.0f, 30);
    renderBlock (ramp, 20);
    renderBlock (ramp, 20);
    EXPECT_FALSE (ramp.isResting());
    bool changed = false;
    // This third short block reports a change, and the 128-sample block after it, no longer than
    // the longest yet seen, reports none while holding -1 throughout.
    renderBlock (ramp, 20, &changed);
    EXPECT_TRUE (changed);
    const auto b = renderBlock (ramp, 128, &changed);
    EXPECT_FALSE (changed);
    for (size_t i = 0; i < b.size(); ++i)
        ASSERT_EQ (b[i], -1.0f) << i;
}

// A host that announces another block length re-sizes every ramp: its next block must
// hold the value it rests at, not the new buffer's zeros, and a glide carries on.
TEST (LinearRamp, NewCapacityKeepsTheRestingValueAndTheGlide)
{
    LinearRamp resting (0.0f, 512);
    resting.setTarget (0.75f, 0);
    renderBlock (resting, 512);
    // Shrinking the capacity from 512 to 64 replaces the buffer, so the next block reports a
    // change.
    resting.setCapacity (64);
    EXPECT_EQ (resting.getCapacity(), 64u);
    bool changed = false;
    const auto shorter = renderBlock (resting, 64, &changed);
    EXPECT_TRUE (changed);
    for (size_t i = 0; i < shorter.size(); ++i)
        ASSERT_EQ (shorter[i], 0.75f) << i;

    LinearRamp gliding (0.0f, 64);
    gliding.setTarget (1.0f, 100);
    renderBlock (gliding, 64);
    // Growing the capacity in the middle of a glide continues it from 0.64, with 36 steps left.
    gliding.setCapacity (128);
    const auto rest = renderBlock (gliding, 128);
    EXPECT_NEAR (rest[0], 0.64f, 1e-6f);
    EXPECT_NEAR (rest[35], 0.99f, 1e-6f);
    EXPECT_EQ (rest[36], 1.0f);
    EXPECT_EQ (rest[127], 1.0f);
}

TEST (LinearRamp, ZeroLengthTargetJumpsForTheWholeNextBlock)
{
    LinearRamp ramp (0.0f);
    ramp.setTarget (1.0f, 1000);
    renderBlock (ramp, 64);
    // The jump takes effect even in the middle of an unfinished 1000-sample glide.
    ramp.setTarget (-2.0f, 0);
    const auto b = renderBlock (ramp, 64);
    for (float v : b)
        EXPECT_EQ (v, -2.0f);
}

TEST (LinearRamp, RetargetingMidwayContinuesWithoutAJump)
{
    LinearRamp ramp (0.0f);
    ramp.setTarget (1.0f, 100);
    const auto first = renderBlock (ramp, 50);
    const float reached = ramp.getCurrentValue();
    EXPECT_NEAR (reached, 0.5f, 1e-5f);

    // The new glide starts from the value reached, 0.5, rather than from the old target or the old
    // start.
    ramp.setTarget (0.0f, 50);
    const auto second = renderBlock (ramp, 64);
    EXPECT_NEAR (second[0], reached, 1e-5f);
    // first[49] is 0.49 and second[0] is 0.5, a difference of one 0.01 step.
    EXPECT_LT (std::fabs (second[0] - first[49]), 0.02f); // one step, no jump
    EXPECT_LT (second[10], second[0]);                    // now heading down
    // The 50-sample glide down lands exactly on 0 at index 50.
    EXPECT_EQ (second[50], 0.0f);
    EXPECT_EQ (second[63], 0.0f);
}

TEST (LinearRamp, RoundingFlagRoundsHalvesAwayFromZero)
{
    LinearRamp ramp (0.0f);
    // Rounding applies to the end value: halves go away from zero, so 2.5 becomes 3 and -2.5
    // becomes -3.
    ramp.setTarget (2.5f, 0, true);
    EXPECT_EQ (ramp.getEndValue(), 3.0f);
    ramp.setTarget (-2.5f, 0, true);
    EXPECT_EQ (ramp.getEndValue(), -3.0f);
    ramp.setTarget (2.5f, 0, false);
    EXPECT_EQ (ramp.getEndValue(), 2.5f);
}

TEST (LinearRamp, PostedTargetsCountOnceAndOnlyTheLatestIsAdopted)
{
    LinearRamp ramp (0.0f);
    ramp.postTarget (0.3f);
    // Posting the same value again does not raise the change count.
    ramp.postTarget (0.3f);
    EXPECT_EQ (ramp.getChangeCount(), 1u);

    ramp.postTarget (0.7f);
    // Nothing moves until the render side adopts.
    EXPECT_EQ (renderBlock (ramp, 8)[7], 0.0f);

    // Adopting with a length of 0 jumps, so the whole next block is 0.7.
    ramp.applyPendingTarget (0);
    EXPECT_EQ (renderBlock (ramp, 8)[0], 0.7f);

    // A NaN counts as a new target.
    ramp.postTarget (std::nanf (""));
    // The count goes 0.3, 0.7, NaN: the NaN counts as a new target, since NaN never compares equal
    // to the previous value.
    EXPECT_EQ (ramp.getChangeCount(), 3u);
}

TEST (LinearRamp, PostedLengthOverridesTheAppliersLength)
{
    LinearRamp ramp (0.0f);
    ramp.postTarget (1.0f, 200);
    // The length given with the post, 200, wins over the length passed to applyPendingTarget.
    ramp.applyPendingTarget (10);
    EXPECT_EQ (ramp.getRemaining(), 200u);

    // A post without a length falls back to the applier's 10.
    ramp.postTarget (0.0f);
    ramp.applyPendingTarget (10);
    EXPECT_EQ (ramp.getRemaining(), 10u);
}

TEST (LinearRamp, TargetPostedFromAnotherThreadIsPickedUpAtTheNextBlock)
{
    LinearRamp ramp (0.0f);
    std::atomic<bool> posted { false };
    std::thread poster ([&] {
        ramp.postTarget (0.75f);
        posted = true;
    });
    // join orders the post before the adoption, so this case tests the hand-over between threads,
    // not a race.
    poster.join();
    ASSERT_TRUE (posted.load());

    ramp.applyPendingTarget (0);
    for (float v : renderBlock (ramp, 64))
        EXPECT_EQ (v, 0.75f);
}

TEST (LinearRamp, ConcurrentPostsNeverTearAndTheLastOneWins)
{
    // Each posted value is paired with a length derived from it; the audio side checks
    // every adopted pair belongs together.
    LinearRamp ramp (0.0f);
    std::atomic<bool> done { false };
    std::thread poster ([&] {
        for (int i = 1; i <= 20000; ++i)
            ramp.postTarget ((float) i, (uint64_t) i);
        done = true;
    });

    float previous = 0.0f;
    while (! done.load())
    {
        ramp.applyPendingTarget (1);
        const auto target = ramp.getEndValue();
        // A new target was just adopted with length 1 and nothing has been rendered since, so
        // remaining still equals the posted length.
        if (target != previous) // just adopted: targets only grow
        {
            EXPECT_EQ ((float) ramp.getRemaining(), target);
        }
        EXPECT_GE (target, previous);
        previous = target;
        bool changed = false;
        // Rendering 16 samples each pass uses up the 1-sample glide before the next adoption.
        ramp.render (16, changed);
    }
    poster.join();
    // After join the last post, 20000, is still pending, and adopting it must give that value.
    ramp.applyPendingTarget (1);
    EXPECT_EQ (ramp.getEndValue(), 20000.0f);
}

TEST (ParameterSmoothing, HoldsARampOnlyWhenSmoothed)
{
    // The first flag decides whether a ramp exists; the unsmoothed one reports discrete and keeps
    // a plain held value starting at 0.
    ParameterSmoothing smoothed (true, false), plain (false, true);
    ASSERT_NE (smoothed.getRamp(), nullptr);
    EXPECT_EQ (smoothed.getRamp()->getEndValue(), 0.0f);
    EXPECT_EQ (plain.getRamp(), nullptr);
    EXPECT_TRUE (plain.isDiscrete());
    EXPECT_EQ (plain.getHeldValue(), 0.0f);
    plain.setHeldValue (3.0f);
    EXPECT_EQ (plain.getHeldValue(), 3.0f);
}

TEST (ChannelExpression, RampsGlideOverTheirFixedTimesAndController75Jumps)
{
    ChannelExpression expression;
    // At 1 kHz one sample lasts one millisecond, so the glide lengths in samples are also the
    // glide times in milliseconds.
    expression.setSampleRate (1000.0); // glide lengths: 12, 12, 80 and 24 samples

    expression.getRamp (3, ChannelExpression::pitchBend).postTarget (1.0f);
    expression.getRamp (3, ChannelExpression::pressure).postTarget (1.0f);
    expression.getRamp (3, ChannelExpression::slide).postTarget (1.0f);
    expression.getRamp (3, ChannelExpression::noteOffVelocity).postTarget (1.0f);
    expression.getRamp (3, ChannelExpression::controller75).postTarget (1.0f);

    const float* bend = expression.renderPitchBend (3, 100);
    EXPECT_LT (bend[0], 0.1f);
    EXPECT_LT (bend[11], 1.0f);
    // Pitch bend reaches its target at sample 12 and not before.
    EXPECT_EQ (bend[12], 1.0f);

    const float* velocity = expression.renderNoteOffVelocity (3, 100);
    EXPECT_EQ (velocity[12], 1.0f);
    EXPECT_LT (velocity[11], 1.0f);

    const float* slide = expression.renderSlide (3, 100);
    EXPECT_LT (slide[23], 1.0f);
    EXPECT_EQ (slide[24], 1.0f);

    const float* pressure = expression.renderPressure (3, 100);
    EXPECT_LT (pressure[79], 1.0f);
    EXPECT_EQ (pressure[80], 1.0f);

    const float* cc75 = expression.renderController75 (3, 100);
    // Controller 75 has no glide: its first sample already holds the target.
    EXPECT_EQ (cc75[0], 1.0f);

    // Other channels are untouched.
    EXPECT_EQ (expression.renderPitchBend (4, 16)[15], 0.0f);
}

TEST (RampState, AccumulateIsARunningSumFromStart)
{
    auto state = IPPRampState::create();
    const float increments[] = { 0.5f, 0.25f, 1.0f, 2.0f };
    float out[4];
    // out[i] is start plus the first i increments, so out[0] is start and the last increment, 2.0,
    // is never used.
    accumulateRamp (10.0f, increments, out, 4, *state);
    EXPECT_EQ (out[0], 10.0f);
    EXPECT_EQ (out[1], 10.5f);
    EXPECT_EQ (out[2], 10.75f);
    EXPECT_EQ (out[3], 11.75f);

    // Nothing carries over between calls except through start.
    accumulateRamp (0.0f, increments, out, 4, *state);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[3], 1.75f);
    // reset clears the state, and the next call still starts from the start value passed in.
    state->reset();
    accumulateRamp (1.0f, increments, out, 2, *state);
    EXPECT_EQ (out[1], 1.5f);
}

TEST (RampState, AccumulateIsTheOrderOneFilterToTheBit)
{
    // The sum as the vector library's order-1 filter forms it (taps b = 0, 1; a = 1, -1),
    // over increments of every size and sign and from starts of both zeros' signs.
    std::mt19937 gen (77u);
    std::uniform_real_distribution<float> size (-3.0f, 3.0f);
    std::vector<float> increments (300);
    for (size_t i = 0; i < increments.size(); ++i)
        increments[i] = i % 7 == 0 ? -0.0f : std::ldexp (size (gen), (int) (i % 23) - 11);
    int stateSize = 0;
    DorvikDSP::iirGetStateSize (1, &stateSize);
    // The extra 16 bytes are room beyond the size the library asks for.
    std::vector<uint8_t> work ((size_t) stateSize + 16);
    auto state = IPPRampState::create();
    for (const float start : { 0.0f, -0.0f, 0.25f, -1234.5f, 1.0e6f })
    {
        // b0 = 0 and b1 = 1 with a0 = 1 and a1 = -1 give y[n] = y[n-1] + x[n-1], with start as the
        // initial state, which is the running sum accumulateRamp forms.
        const float taps[4] = { 0.0f, 1.0f, 1.0f, -1.0f };
        DorvikDSP::IirState* filter = nullptr;
        DorvikDSP::iirInit (&filter, taps, 1, &start, work.data());
        std::vector<float> expected (increments.size()), actual (increments.size());
        DorvikDSP::iirFilter (increments.data(), expected.data(), (DorvikDSP::VectorLength) increments.size(), filter);
        accumulateRamp (start, increments.data(), actual.data(), (DorvikDSP::VectorLength) increments.size(), *state);
        // The bitwise comparison tells -0 from +0, which a start of -0.0 and the -0 increments put
        // to the test.
        EXPECT_EQ (0, std::memcmp (expected.data(), actual.data(), sizeof (float) * expected.size())) << "from " << start;
    }
}

TEST (Smooth, ZeroTimePassesThroughAndTenMsAt48kUsesOneOver480)
{
    DorvikDSP::Smooth smooth;
    // Two channels; the third argument of process selects which one a call uses.
    smooth.prepare (2, 48000.0);

    std::vector<float> zeros (64, 0.0f), signal (64, 1.0f);
    DorvikDSP::SmoothParameters p;
    p.time.setBuffer (zeros.data());
    smooth.process (signal.data(), 64, 0, &p);
    for (float v : signal)
        EXPECT_EQ (v, 1.0f);

    std::vector<float> tenMs (64, 10.0f);
    p.time.setBuffer (tenMs.data());
    std::vector<float> step (64, 1.0f);
    smooth.process (step.data(), 64, 1, &p);
    // 10 ms at 48 kHz is 480 samples, giving a coefficient of 1/480 in y += a * (x - y).
    const float a = 1.0f / 480.0f;
    EXPECT_NEAR (step[0], a, 1e-7f);
    // From 0 with input 1: y0 = a, then y1 = a + (1 - a) * a.
    EXPECT_NEAR (step[1], a + (1.0f - a) * a, 1e-7f);

    // A time below 0.01 ms clamps the coefficient to 1: no smoothing at all.
    std::vector<float> tiny (64, 0.001f);
    p.time.setBuffer (tiny.data());
    std::vector<float> jump (64, -3.0f);
    // Channel 0 passes the input straight through, so the -3 arrives unchanged despite the state
    // it held before.
    smooth.process (jump.data(), 64, 0, &p);
    EXPECT_EQ (jump[0], -3.0f);

    // Channels keep their own state; reset returns them to 0.
    smooth.reset();
    p.time.setBuffer (tenMs.data());
    std::vector<float> again (1, 1.0f);
    // Without reset channel 1 would carry on from its earlier state; after reset it starts from 0
    // again, so one sample of input 1 gives a once more.
    smooth.process (again.data(), 1, 1, &p);
    EXPECT_NEAR (again[0], a, 1e-7f);
}
} // namespace
