// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the curve sequencer container: the 32-parameter mapping of values and curves, the
// playhead, neighbour curves, colour groups, right-click titles, and step writes that must
// reach the host as complete gestures within one undo step.
#include "ContainerFixture.h"

#include "containers/ContainerBuilder.h"
#include "containers/CurveSequencerContainer.h"
#include "core/kernel/DSPKernel.h"
#include "support/UiHarness.h"

#include <thread>

namespace
{
// Zero-pads the step number to two digits, so step 6's curve is "SequencerStep06Curve".
std::string stepId (int n, const char* what)
{
    return juce::String::formatted ("SequencerStep%02d%s", n, what).toStdString();
}
} // namespace

class SequencerContainer : public dktest::ContainerFixture
{
protected:
    /** As the design describes the step grid: step 1's value, then the other values, then
        the curves. */
    std::unique_ptr<CurveSequencerContainer> make()
    {
        // Step 1's value is passed first, then values 2 to 16 (15 extras) and curves 1 to 16 (16
        // extras): 32 parameters in all.
        std::vector<ParameterBase*> extras;
        for (int n = 2; n <= 16; ++n)
            extras.push_back (slot (stepId (n, "Value")));
        for (int n = 1; n <= 16; ++n)
            extras.push_back (slot (stepId (n, "Curve")));
        ContainerBuilder builder;
        auto made = builder.createContainer (slot (stepId (1, "Value")), "", 20, extras, {}, {});
        // The builder chooses the container type from its inputs. The test only proceeds if it
        // made a CurveSequencerContainer.
        auto* sequencer = dynamic_cast<CurveSequencerContainer*> (made.get());
        EXPECT_NE (sequencer, nullptr);
        // Ownership moves from the base-typed pointer to one of the sequencer's own type.
        made.release();
        std::unique_ptr<CurveSequencerContainer> result (sequencer);
        result->setSize (640, 200);
        // Attaches to the fixture's state so edits reach the host parameters the checks inspect.
        result->attachToState (state());
        return result;
    }

    /** A sequencer laid out at the design height, from a clean undo history. */
    CurveSequencerContainer& laidOut()
    {
        // The hosted component puts the sequencer on screen so mouse events reach it.
        sequencer = make();
        hosted = std::make_unique<dktest::HostedComponent> (*sequencer);
        sequencer->resized();
        // Clears the undo history and the recorded gestures after layout, so only a test's own
        // edits are counted.
        startClean();
        return *sequencer;
    }

    /** A point over step k (from 0) in grid coordinates, at a share of the grid's height. */
    juce::Point<float> overStep (int k, float heightShare) const
    {
        const auto& grid = sequencer->grid;
        // Step k's centre is at (k + 0.5) / 16 of the grid width. A share of 0.99 hits the footer
        // and low shares hit the value area, as the tests use them.
        return { ((float) k + 0.5f) * (float) grid.getWidth() / 16.0f, heightShare * (float) grid.getHeight() };
    }

    std::unique_ptr<CurveSequencerContainer> sequencer;
    std::unique_ptr<dktest::HostedComponent> hosted;
};

TEST_F (SequencerContainer, StepNTakesTheNthValueAndCurveOfThe32Parameters)
{
    auto sequencer = make();
    // A sequencer with curves draws its steps at 0.88 of full size. The values-only one built
    // below uses 1.0 and has no curve axis.
    EXPECT_FLOAT_EQ (sequencer->stepScale, 0.88f);
    for (int n = 1; n <= 16; ++n)
    {
        auto& step = sequencer->getStep (n - 1);
        EXPECT_EQ (step.valueAxis.parameterId, stepId (n, "Value"));
        ASSERT_TRUE (step.curveAxis.has_value());
        EXPECT_EQ (step.curveAxis->parameterId, stepId (n, "Curve"));
        EXPECT_EQ (step.valueHostParameter, &host (stepId (n, "Value")));
        EXPECT_EQ (step.curveHostParameter, &host (stepId (n, "Curve")));
    }

    std::vector<ParameterBase*> values;
    for (int n = 2; n <= 16; ++n)
        values.push_back (slot (stepId (n, "Value")));
    CurveSequencerContainer valuesOnly (slot (stepId (1, "Value")), values, "");
    EXPECT_FLOAT_EQ (valuesOnly.stepScale, 1.0f);
    EXPECT_FALSE (valuesOnly.getStep (0).curveAxis.has_value());
}

TEST_F (SequencerContainer, ThePlayheadMovesFromStepToStepAndHoldsWhileDimmed)
{
    auto sequencer = make();
    // Element 0 gives the step position and its fraction, element 1 the value shown at the
    // playhead.
    std::atomic<float> feedback[2] { { 3.5f }, { 0.25f } };
    sequencer->playheadValues = feedback;

    sequencer->refresh();
    // 3.5 puts the playhead halfway through step 3.
    EXPECT_FLOAT_EQ (sequencer->getStep (3).playhead, 0.5f);
    EXPECT_FLOAT_EQ (sequencer->getStep (3).playValue, 0.25f);

    feedback[0] = 4.25f;
    sequencer->refresh();
    // Moving to 4.25 clears step 3 to -1 and sets step 4 to 0.25.
    EXPECT_FLOAT_EQ (sequencer->getStep (3).playhead, -1.0f);
    EXPECT_FLOAT_EQ (sequencer->getStep (4).playhead, 0.25f);

    // 20 is past the last step, so the last shown position is kept.
    feedback[0] = 20.0f; // outside the steps: stays
    sequencer->refresh();
    EXPECT_FLOAT_EQ (sequencer->getStep (4).playhead, 0.25f);

    // While dimmed, a new position of 6.0 is ignored: step 4 keeps 0.25 and step 6 stays cleared.
    sequencer->setDimmed (true);
    feedback[0] = 6.0f;
    sequencer->refresh();
    EXPECT_FLOAT_EQ (sequencer->getStep (4).playhead, 0.25f);
    EXPECT_FLOAT_EQ (sequencer->getStep (6).playhead, -1.0f);
}

TEST_F (SequencerContainer, AFallingStepEndsItsPredecessorAtTheTop)
{
    auto sequencer = make();
    // With curve 3 the predecessor's next value is the top, 1.0. With curve 1 it follows the
    // step's own value, 0.2.
    sequencer->getStep (5).curve = 3;
    sequencer->stepValueChanged (5, 0.2f);
    EXPECT_EQ (sequencer->getStep (4).nextValue, 1.0f);
    sequencer->getStep (5).curve = 1;
    sequencer->stepValueChanged (5, 0.2f);
    EXPECT_FLOAT_EQ (sequencer->getStep (4).nextValue, 0.2f);

    // The steps wrap, so a write to step 0 updates step 15's next value.
    sequencer->stepValueChanged (0, 0.7f);
    EXPECT_FLOAT_EQ (sequencer->getStep (15).nextValue, 0.7f) << "step 0 follows step 15";
}

TEST (CurveSequencerColours, GroupSizeFollowsTheStepRate)
{
    // Each pair gives a step rate and the expected group size.
    const std::pair<float, int> cases[] = { { 0.25f, 1 }, { 4.0f, 4 }, { 0.04f, 16 }, { 1.0f, 1 }, { 0.5f, 2 }, { 2.0f, 2 } };
    for (auto [rate, size] : cases)
        EXPECT_EQ (CurveSequencerContainer::colourGroupSize (rate), size) << rate;
}

TEST_F (SequencerContainer, StepsAlternateBetweenTheAccentAndItsDarkerShadeByGroup)
{
    auto sequencer = make();
    // A rate of 4 gives groups of 4 steps: steps 0 to 3 and 8 to 11 take the accent, and steps 4
    // to 7 and 12 to 15 the darker shade.
    sequencer->stepRate = 4.0f;
    sequencer->setAccentColour (juce::Colour (0xff00b8f8));
    // The darker shade scales the green and blue channels by 0.7692308, keeps red at 0 and keeps
    // full alpha.
    const auto dark = juce::Colour ((juce::uint8) 0, (juce::uint8) (0xb8 * 0.7692308f), (juce::uint8) (0xf8 * 0.7692308f), (juce::uint8) 0xff);
    for (int i = 0; i < 16; ++i)
    {
        const auto expected = (i / 4) % 2 == 0 ? juce::Colour (0xff00b8f8) : dark;
        EXPECT_EQ (sequencer->getStep (i).colour, expected) << i;
        EXPECT_EQ (sequencer->getStep (i).footer.colour, expected) << i;
    }
}

TEST_F (SequencerContainer, ARightClickTitlesTheControlEditorWithTheStepsParameter)
{
    laidOut();
    dktest::RecordingDelegate delegate;
    sequencer->delegate = &delegate;

    const auto offset = sequencer->grid.getPosition().toFloat();
    dktest::MouseSim mouse (*sequencer);
    // A right-click at footer height over step index 5 names step 06's curve parameter. The next
    // click, near the top, names its value.
    mouse.click (offset + overStep (5, 0.99f), dktest::MouseSim::right());
    ASSERT_EQ (delegate.shown.size(), 1u);
    EXPECT_EQ (delegate.shown[0].title, "SequencerStep06Curve");
    EXPECT_EQ (delegate.shown[0].parameter, slot (stepId (6, "Curve")));

    mouse.click (offset + overStep (5, 0.05f), dktest::MouseSim::right());
    EXPECT_EQ (delegate.shown[0].title, "SequencerStep06Value");
}

TEST_F (SequencerContainer, AStepWriteIsOneGestureAndOneUndoStep)
{
    laidOut();
    const auto before = plain (stepId (3, "Value"));

    dktest::MouseSim mouse (sequencer->grid);
    // Step index 2 writes "SequencerStep03Value". Moving up from 0.2 to 0.1 of the height must
    // change the value.
    mouse.down (overStep (2, 0.2f));
    mouse.drag (overStep (2, 0.1f));
    mouse.up (overStep (2, 0.1f));
    const auto after = plain (stepId (3, "Value"));
    EXPECT_NE (after, before);
    EXPECT_TRUE (oneCompleteGesture (stepId (3, "Value")));
    // After the release no gesture may be left open on the host parameter.
    EXPECT_FALSE (heard.open[host (stepId (3, "Value")).getParameterIndex()]);
    EXPECT_TRUE (leavesOneUndoStep (stepId (3, "Value"), before, after));
}

TEST_F (SequencerContainer, ADragAcrossStepsGivesEachStepOneGestureAndTheWholeDragOneUndoStep)
{
    laidOut();
    dktest::MouseSim mouse (sequencer->grid);
    mouse.down (overStep (0, 0.1f));
    // The drag is sent in 12 moves and crosses steps 0 to 2. Each step parameter gets its own
    // begin and end, with no writes outside a gesture.
    mouse.dragTo (overStep (2, 0.1f), 12);
    mouse.up (overStep (2, 0.1f));

    for (int n = 1; n <= 3; ++n)
    {
        const int index = host (stepId (n, "Value")).getParameterIndex();
        EXPECT_EQ (heard.begins[index], 1) << n;
        EXPECT_EQ (heard.ends[index], 1) << n;
        EXPECT_EQ (heard.outside[index], 0) << n;
    }
    EXPECT_EQ (heard.totalBegins(), 3);

    // One undo must revert all three steps to 0.5. "Key", set before the drag, must keep its 5.
    ASSERT_TRUE (undoOnce());
    recordChanges();
    for (int n = 1; n <= 3; ++n)
        EXPECT_FLOAT_EQ (plain (stepId (n, "Value")), 0.5f) << n;
    EXPECT_EQ (plain ("Key"), 5.0f) << "the user's earlier step stays";
}

TEST_F (SequencerContainer, AFooterClickCyclesTheShapeAsOneGesture)
{
    laidOut();
    dktest::MouseSim mouse (sequencer->grid);
    // A click on step 8's footer moves its curve from 0 to 1 inside one gesture and one undo step.
    mouse.click (overStep (7, 0.99f));
    EXPECT_TRUE (oneCompleteGesture (stepId (8, "Curve")));
    EXPECT_TRUE (leavesOneUndoStep (stepId (8, "Curve"), 0.0f, 1.0f));
}

TEST_F (SequencerContainer, AutomationDuringAnEditOpensNoGesture)
{
    laidOut();
    dktest::MouseSim mouse (sequencer->grid);
    mouse.down (overStep (0, 0.5f));
    // Automation from another thread writes step 9 while a press on step 1 is held. That write
    // must not open a gesture on step 9.
    std::thread automation ([&] { setPlain (stepId (9, "Value"), 0.9f); });
    automation.join();
    mouse.up (overStep (0, 0.5f));
    EXPECT_EQ (heard.begins[host (stepId (9, "Value")).getParameterIndex()], 0);
}
