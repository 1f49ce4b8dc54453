// SPDX-License-Identifier: GPL-3.0-or-later
// Fences motion-sequencer faults: wrong step timing or wrap, wrong curve shapes, clicks at step changes (missing 1 ms glide) and modes that do not stop, loop or follow the host as chosen, random offsets that jump at host-locked steps.

#include "core/params/PitchSlots.h"
#include "engine/modulation/CurveSequencerStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int samplesPerStep = 6000; // 120 bpm, 4 steps per beat, 48 kHz
constexpr int glide = 48;            // 1 ms

struct SequencerRun
{
    CurveSequencerStage stage;
    CurveSequencer& sequencer = stage.getSequencer();

    explicit SequencerRun (int motionMode, bool loop = true)
    {
        stage.prepare (rate);
        stage.setModes (motionMode, loop);
        sequencer.stepsPerBeat = 4.0;
        sequencer.tempo = 120.0;
    }

    void setSteps (std::vector<float> values, int curve)
    {
        for (size_t i = 0; i < values.size(); ++i)
        {
            stage.setStepValue ((int) i, values[i]);
            stage.setStepCurve ((int) i, curve);
        }
    }

    /** Host-locked (Beat): the stage follows a playing host from startBeat on, in
        blocks of 512 at 4 steps per beat; amount is the random-offset buffer (or null). */
    std::vector<float> renderWithHost (int blocks, double startBeat, const float* amount = nullptr)
    {
        const float stepsPerBeat[] = { 4.0f };
        std::vector<float> out (512), all;
        for (int b = 0; b < blocks; ++b)
        {
            PlayHeadValues values;
            values.isPlaying = true;
            values.ppqPosition = startBeat + b * 512 / 24000.0;
            stage.syncToHost (values);
            stage.process (out.data(), 512, 0, stepsPerBeat);
            sequencer.render (stage.getTriggers(), stage.getLevels(), amount, out.data(), 512);
            all.insert (all.end(), out.begin(), out.end());
        }
        return all;
    }

    /** Renders in blocks; triggerAt lists the absolute samples that carry a trigger. */
    std::vector<float> render (int total, std::vector<int> triggerAt = {}, int block = 512)
    {
        std::vector<float> out ((size_t) total), triggers ((size_t) block);
        for (int start = 0; start < total; start += block)
        {
            const int n = std::min (block, total - start);
            std::fill (triggers.begin(), triggers.end(), 0.0f);
            for (int t : triggerAt)
                if (t >= start && t < start + n)
                    triggers[(size_t) (t - start)] = 1.0f;
            sequencer.render (triggers.data(), stage.getLevels(), nullptr, out.data() + start, n);
        }
        return out;
    }
};
} // namespace

TEST (CurveSequencer, FreeRunningStepsEverySixteenthAndWrapsAtLength)
{
    SequencerRun run (0);
    run.setSteps ({ 0.1f, 0.3f, 0.5f, 0.7f }, 0);
    run.sequencer.setLength (3);

    const auto out = run.render (samplesPerStep * 7);
    const float expected[] = { 0.1f, 0.3f, 0.5f, 0.1f, 0.3f, 0.5f, 0.1f };
    for (int step = 0; step < 7; ++step)
    {
        EXPECT_NEAR (out[(size_t) (step * samplesPerStep + 3000)], expected[step], 1.0e-6f) << "step " << step;
        // Just before the next step begins, the value is still this step's.
        EXPECT_NEAR (out[(size_t) (step * samplesPerStep + samplesPerStep - 2)], expected[step], 1.0e-6f);
    }

    // The change happens at the step boundary, to within a sample of rounding.
    int firstChange = -1;
    for (int i = 3000; i < 9000 && firstChange < 0; ++i)
        if (std::abs (out[(size_t) i] - 0.1f) > 1.0e-6f)
            firstChange = i;
    EXPECT_NEAR (firstChange, samplesPerStep, 1);
}

TEST (CurveSequencer, LengthTwoAlternatesBetweenTheFirstTwoSteps)
{
    SequencerRun run (0);
    run.setSteps ({ 0.25f, 0.75f, 1.0f, 0.0f }, 0);
    run.sequencer.setLength (2);
    const auto out = run.render (samplesPerStep * 6);
    for (int step = 0; step < 6; ++step)
        EXPECT_NEAR (out[(size_t) (step * samplesPerStep + 3000)], step % 2 == 0 ? 0.25f : 0.75f, 1.0e-6f);
}

TEST (CurveSequencer, CurveShapesWithinAStep)
{
    struct Case
    {
        int curve;
        float atQuarter; // value a quarter into a step from 0.2 towards a next step of 0.8
        float atHalf;
    };
    const float sineQuarter = (float) (std::sin (0.25 * M_PI - M_PI / 2) * 0.5 + 0.5);
    const Case cases[] = {
        { 0, 0.2f, 0.2f },                      // hold
        { 1, 0.2f + 0.6f * 0.25f, 0.5f },       // ramp to the next
        { 2, 0.2f + 0.8f * 0.25f, 0.6f },       // ramp to 1
        { 3, 1.0f - 0.8f * 0.25f, 0.6f },       // ramp from 1
        { 4, 0.2f + 0.6f * sineQuarter, 0.5f }, // half-sine ramp
        { 7, 0.2f * 0.75f, 0.1f },              // any other: to 0
    };
    for (const auto& c : cases)
    {
        SequencerRun run (0);
        run.setSteps ({ 0.2f, 0.8f }, c.curve);
        run.stage.setStepCurve (1, 0);
        run.sequencer.setLength (2);
        const auto out = run.render (samplesPerStep);
        EXPECT_NEAR (out[samplesPerStep / 4], c.atQuarter, 1.0e-3f) << "curve " << c.curve;
        EXPECT_NEAR (out[samplesPerStep / 2], c.atHalf, 1.0e-3f) << "curve " << c.curve;
    }
}

TEST (CurveSequencer, RampTowardsANextStepOfCurveThreeEndsAtOne)
{
    SequencerRun run (0);
    run.setSteps ({ 0.2f, 0.4f }, 1);
    run.stage.setStepCurve (1, 3);
    run.sequencer.setLength (2);
    const auto out = run.render (samplesPerStep);
    EXPECT_NEAR (out[samplesPerStep / 2], 0.6f, 1.0e-3f);
}

TEST (CurveSequencer, StepChangeGlidesOverOneMillisecond)
{
    SequencerRun run (0);
    run.setSteps ({ 0.0f, 1.0f }, 0);
    run.sequencer.setLength (2);
    const auto out = run.render (samplesPerStep * 2);

    int change = -1;
    for (int i = 3000; i < 9000 && change < 0; ++i)
        if (out[(size_t) i] > 1.0e-6f)
            change = i;
    ASSERT_GT (change, 0);
    const size_t start = (size_t) change - 1; // last sample of the old step's glide origin
    EXPECT_LT (out[start + glide / 4], 0.5f);
    EXPECT_NEAR (out[start + glide / 2], 0.5f, 0.1f);
    EXPECT_GT (out[start + glide * 3 / 4], 0.5f);
    EXPECT_NEAR (out[start + glide + 2], 1.0f, 1.0e-6f);
    for (size_t i = start; i < start + glide + 2; ++i)
        EXPECT_LE (out[i], out[i + 1] + 1.0e-7f) << "glide must rise steadily";
}

TEST (CurveSequencer, BipolarOutputMapsToMinusOneToOne)
{
    SequencerRun run (0);
    run.sequencer.bipolar = true;
    run.setSteps ({ 0.5f, 0.0f, 1.0f }, 0);
    run.sequencer.setLength (3);
    const auto out = run.render (samplesPerStep * 3);
    EXPECT_NEAR (out[3000], 0.0f, 1.0e-6f);
    EXPECT_NEAR (out[samplesPerStep + 3000], -1.0f, 1.0e-6f);
    EXPECT_NEAR (out[2 * samplesPerStep + 3000], 1.0f, 1.0e-6f);
}

TEST (CurveSequencer, NoteResetWithoutLoopStopsOnTheLastStep)
{
    SequencerRun run (3, false);
    run.setSteps ({ 0.1f, 0.2f, 0.3f, 0.4f }, 1);
    run.sequencer.setLength (4);

    const auto out = run.render (samplesPerStep * 8, { 0 });
    EXPECT_FALSE (run.sequencer.isRunning());
    EXPECT_EQ (run.sequencer.getCurrentStep(), 3);
    // The last step holds where it stopped: the end of its ramp back towards step 1.
    const float held = out[(size_t) (samplesPerStep * 5)];
    EXPECT_NEAR (held, 0.1f, 1.0e-3f);
    EXPECT_NEAR (out.back(), held, 1.0e-6f);
    EXPECT_NEAR (run.sequencer.getPhase(), 1.0, 1.0e-3);
}

TEST (CurveSequencer, NoteResetWithLoopKeepsCycling)
{
    SequencerRun run (3, true);
    run.setSteps ({ 0.1f, 0.2f, 0.3f, 0.4f }, 0);
    run.sequencer.setLength (4);
    const auto out = run.render (samplesPerStep * 6, { 0 });
    EXPECT_TRUE (run.sequencer.isRunning());
    EXPECT_NEAR (out[(size_t) (samplesPerStep * 5 + 3000)], 0.2f, 1.0e-6f);
}

TEST (CurveSequencer, NoteResetRestartsFromTheFirstStep)
{
    SequencerRun run (3, true);
    run.setSteps ({ 0.1f, 0.2f, 0.3f, 0.4f }, 0);
    run.render (samplesPerStep * 2 + 3000, { 0 });
    EXPECT_EQ (run.sequencer.getCurrentStep(), 2);
    run.sequencer.restart();
    const auto out = run.render (samplesPerStep, { 0 });
    EXPECT_EQ (run.sequencer.getCurrentStep(), 0);
    EXPECT_NEAR (out[3000], 0.1f, 1.0e-6f);
}

TEST (CurveSequencer, HostLockedFollowsTheBeatPosition)
{
    SequencerRun run (1);
    run.stage.on = true;
    run.setSteps ({ 0.1f, 0.2f, 0.3f, 0.4f }, 0);
    run.sequencer.setLength (4);

    // Starts one beat in: step 4, shown as step 0.
    const auto all = run.renderWithHost (samplesPerStep * 6 / 512, 1.0);
    for (int step = 0; step < 5; ++step)
        EXPECT_NEAR (all[(size_t) (step * samplesPerStep + 3000)], 0.1f * (float) (step % 4 + 1), 1.0e-6f) << step;
}

TEST (CurveSequencer, HostLockedRandomOffsetsRampIntoTheNextStep)
{
    // A ramp heads for the next step's value plus that step's random offset; the step
    // must then start from there, so the output has no jump at any boundary.
    SequencerRun run (1);
    run.stage.on = true;
    run.setSteps ({ 0.5f, 0.5f, 0.5f, 0.5f }, 1);
    run.sequencer.setLength (4);

    const std::vector<float> fullRandomness (512, 1.0f);
    const auto all = run.renderWithHost (samplesPerStep * 12 / 512, 0.0, fullRandomness.data());

    // A step ramps across at most the whole range (-1 .. +1, bipolar) in its length.
    const float steepestRamp = 2.0f / (float) samplesPerStep;
    // From after the glide into the very first step on.
    float largestJump = 0.0f, lowest = 1.0f, highest = -1.0f;
    for (size_t i = (size_t) glide + 1; i < all.size(); ++i)
    {
        largestJump = std::max (largestJump, std::abs (all[i] - all[i - 1]));
        lowest = std::min (lowest, all[i]);
        highest = std::max (highest, all[i]);
    }
    EXPECT_LT (largestJump, 2.0f * steepestRamp);
    EXPECT_GT (highest - lowest, 0.2f) << "the random offsets move the steps";
}

TEST (CurveSequencer, NoteJumpSharesOneStepCounter)
{
    SequencerRun first (2), second (2);
    int shared = -1;
    for (auto* run : { &first, &second })
    {
        run->sequencer.setSharedStepCounter (&shared);
        run->setSteps ({ 0.1f, 0.2f, 0.3f, 0.4f }, 0);
        run->sequencer.stepsPerBeat = 0.0625; // steps far longer than the test
    }
    first.render (1000, { 0 });
    const auto out = second.render (1000, { 0 });
    EXPECT_EQ (first.sequencer.getCurrentStep(), 0);
    EXPECT_EQ (second.sequencer.getCurrentStep(), 1);
    EXPECT_NEAR (out[500], 0.2f, 1.0e-6f);
}

TEST (CurveSequencer, StageWithStepsPerBeatOffStaysQuiet)
{
    SequencerRun run (1);
    run.stage.on = true;
    const float off[] = { 0.0f };
    std::vector<float> out (512, 1.0f);
    PlayHeadValues values;
    values.isPlaying = true;
    for (int b = 0; b < 20; ++b)
    {
        run.stage.syncToHost (values);
        run.stage.process (out.data(), 512, 0, off);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (run.stage.getTriggers()[i], 0.0f);
        run.sequencer.render (run.stage.getTriggers(), run.stage.getLevels(), nullptr, out.data(), 512);
        for (float v : out)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (CurveSequencer, StageTakesItsMappedParameters)
{
    CurveSequencerStage stage;
    stage.parameterMap = { { PitchSlots::index (PitchSlot::SequencerState), CurveSequencerStage::stateSetting },
                           { PitchSlots::index (PitchSlot::SequencerRandomness), CurveSequencerStage::randomnessSetting },
                           { PitchSlots::index (PitchSlot::SequencerLength), CurveSequencerStage::lengthSetting } };
    stage.setParameter (PitchSlots::index (PitchSlot::SequencerState), 1.0f);
    stage.setParameter (PitchSlots::index (PitchSlot::SequencerLength), 5.0f);
    stage.setParameter (PitchSlots::index (PitchSlot::SequencerRandomness), 0.25f);
    stage.setParameter (PitchSlots::index (PitchSlot::SlideAmount1), 3.0f); // not in the map
    EXPECT_TRUE (stage.on);
    EXPECT_EQ (stage.getSequencer().getLength(), 5);
    EXPECT_FLOAT_EQ (stage.getSequencer().randomness, 0.25f);
    stage.setParameter (PitchSlots::index (PitchSlot::SequencerLength), 40.0f);
    EXPECT_EQ (stage.getSequencer().getLength(), 16);
}
