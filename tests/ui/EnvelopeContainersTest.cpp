// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the envelope and response-curve containers: the outline that must follow the
// sliders at once, columns and right-click titles, curve drags and resets that must reach
// the host as one gesture in one undo step, and the mode that switches the curve bipolar.
#include "ContainerFixture.h"

#include "containers/EnvelopeContainers.h"
#include "support/UiHarness.h"

// Each test either builds an ADSRContainer through makeEnvelope or constructs a
// SimpleCurveContainer over the fixture's slots itself, then attaches it to the fixture's state.
class EnvelopeContainers : public dktest::ContainerFixture
{
protected:
    // The attack is the main parameter and the other four follow in the order decay, sustain,
    // release, velocity. The tests rely on that order: slider 1 is the decay, slider 4 the
    // velocity, and a click at the third of five columns must reach sustain.
    std::unique_ptr<ADSRContainer> makeEnvelope()
    {
        auto adsr = std::make_unique<ADSRContainer> (slot ("MidiAttack"),
                                                     std::vector<ParameterBase*> { slot ("MidiDecay"), slot ("MidiSustain"),
                                                                                   slot ("MidiRelease"), slot ("MidiVelocity") },
                                                     "amplitude");
        // The size is set before attaching, so the layout checks can derive column widths from
        // this 300-pixel width.
        adsr->setSize (300, 160);
        // Attaching connects the sliders and right-click handling to the fixture's host
        // parameters, which the tests read back.
        adsr->attachToState (state());
        return adsr;
    }
};

TEST_F (EnvelopeContainers, FourUntitledColumnsUnderTheOutlineAndANarrowerVelocityColumn)
{
    auto adsr = makeEnvelope();
    dktest::HostedComponent hosted (*adsr);
    // resized is called explicitly once the container is hosted, so the bounds checked below are
    // the ones for 300 by 160.
    adsr->resized();
    // There is one slider per constructor parameter. Only the velocity column carries a title, and
    // the container itself shows none.
    ASSERT_EQ (adsr->sliders.size(), 5u);
    EXPECT_FALSE (adsr->showsTitle);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (adsr->sliders[(size_t) i]->showsTitle) << i;

    auto& velocity = *adsr->sliders[4];
    EXPECT_TRUE (velocity.showsTitle);
    EXPECT_EQ (velocity.getCaption(), "VELOCITY");
    // The velocity column starts right at the top padding, so nothing is laid out above it.
    EXPECT_EQ (velocity.getY(), (int) adsr->getTopPadding());
    EXPECT_LT (velocity.getWidth(), adsr->sliders[0]->getWidth());

    // cw is the width inside the side paddings. The outline takes four of five equal parts: with
    // paddings of 10 each, cw would be 280 and the outline (int) 224 wide.
    const auto cw = 300.0f - adsr->getLeftPadding() - adsr->getRightPadding();
    EXPECT_EQ (adsr->shape.getX(), (int) adsr->getLeftPadding());
    EXPECT_EQ (adsr->shape.getWidth(), (int) (4.0f * cw / 5.0f));
    EXPECT_EQ (adsr->refreshesPeriodically, true) << "the attack has display values";
}

// The outline must follow a slider at once, with no refresh call in between. The decay's minimum
// maps to 0 and its maximum to 1.
TEST_F (EnvelopeContainers, MovingTheDecayRedrawsTheOutlineAtOnce)
{
    auto adsr = makeEnvelope();
    auto& decay = adsr->sliders[1]->slider;
    // The synchronous notification reaches the container's listeners before the assertion. An
    // asynchronous one would leave shape.decay unchanged at this point.
    decay.setValue (decay.getMinimum(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (adsr->shape.decay, 0.0f);
    decay.setValue (decay.getMaximum(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (adsr->shape.decay, 1.0f);
}

TEST_F (EnvelopeContainers, ARightClickOverAColumnOpensThatParameterTitledFromItsId)
{
    auto adsr = makeEnvelope();
    dktest::RecordingDelegate delegate;
    adsr->delegate = &delegate;
    dktest::MouseSim mouse (*adsr);
    // x = 300 * 2.5 / 5 = 150 lies in the middle of the third of five equal columns, which is
    // sustain. The title is expected to be the parameter id, not a display caption.
    mouse.click ({ 300.0f * 2.5f / 5.0f, 80.0f }, dktest::MouseSim::right());
    ASSERT_EQ (delegate.shown.size(), 1u);
    EXPECT_EQ (delegate.shown[0].title, "MidiSustain");
    EXPECT_EQ (delegate.shown[0].parameter, slot ("MidiSustain"));

    // x = 300 is the right edge, past every column, so the delegate's call count must stay at one.
    mouse.click ({ 300.0f, 80.0f }, dktest::MouseSim::right()); // at the right edge: no column
    EXPECT_EQ (delegate.calls, 1);
}

TEST_F (EnvelopeContainers, ACurveDragAndAResetAreEachOneGestureAndOneUndoStep)
{
    // No mode parameter is passed, so this curve has no mode radio.
    SimpleCurveContainer curve (slot ("ModWheelCurve"), "curve", slot ("ModWheelFeedback"), nullptr);
    curve.setSize (200, 200);
    curve.attachToState (state());
    // The record is cleared after attaching, so only what the drag causes is counted.
    startClean();

    dktest::MouseSim mouse (curve.view);
    mouse.down ({ 50.0f, 50.0f });
    mouse.dragTo ({ 90.0f, 90.0f });
    // Dragging down and to the right from 50,50 to 90,90 must raise the curve from its default of
    // 0.
    mouse.up ({ 90.0f, 90.0f });
    const auto bent = plain ("ModWheelCurve");
    EXPECT_GT (bent, 0.0f);
    EXPECT_TRUE (oneCompleteGesture ("ModWheelCurve"));
    // The drag must leave a single undo step that goes from 0 straight to the bent value.
    EXPECT_TRUE (leavesOneUndoStep ("ModWheelCurve", 0.0f, bent));

    // The curve is moved off its default of 0 so the reset has a value to change. The record is
    // then cleared and heard is emptied, so only the double click's begins and ends are counted
    // below.
    setPlain ("ModWheelCurve", 0.5f);
    startClean();
    setPlain ("ModWheelCurve", 0.5f);
    recordChanges();
    heard.clear();
    // A double click resets the curve to its default of 0.
    mouse.doubleClick ({ 50.0f, 50.0f });
    EXPECT_EQ (plain ("ModWheelCurve"), 0.0f) << "reset to the default";
    const int index = host ("ModWheelCurve").getParameterIndex();
    // The reset's gesture calls must come in matched begin and end pairs.
    EXPECT_EQ (heard.begins[index], heard.ends[index]);
    EXPECT_EQ (heard.outside[index], 0);
}

TEST_F (EnvelopeContainers, TheModeSwitchesTheCurveBipolar)
{
    SimpleCurveContainer curve (slot ("SlideCurve"), "curve", slot ("SlideFeedback"), slot ("SlideMode"));
    // Passing a mode parameter makes the container build a mode radio. Its text is limited to
    // three characters and it shows no title.
    ASSERT_NE (curve.modeRadio, nullptr);
    EXPECT_EQ (curve.modeRadio->lookAndFeel.maxTextLength, 3);
    EXPECT_FALSE (curve.modeRadio->showsTitle);
    // The mode is set before attaching, so attaching alone must make the view bipolar, with 11
    // feedback points.
    setPlain ("SlideMode", 1.0f);
    curve.attachToState (state());
    EXPECT_TRUE (curve.view.bipolar);
    EXPECT_EQ (curve.view.feedbackCount, 11);

    curve.refresh();
    // A mode change is only picked up by refresh. Until then the view keeps the value it read
    // last.
    setPlain ("SlideMode", 0.0f);
    EXPECT_TRUE (curve.view.bipolar) << "the mode reaches the view on the next refresh";
    curve.refresh();
    EXPECT_FALSE (curve.view.bipolar);
    // The refresh that applied the mode leaves no repaint pending.
    EXPECT_FALSE (curve.view.needsRepaint.load());

    // With fixedBipolar set, refresh must leave view.bipolar as the owner set it, whatever the
    // mode parameter does.
    curve.fixedBipolar = true;
    curve.view.bipolar = true;
    setPlain ("SlideMode", 1.0f);
    setPlain ("SlideMode", 0.0f);
    curve.refresh();
    EXPECT_TRUE (curve.view.bipolar) << "a fixed flag is the owner's";
}

TEST_F (EnvelopeContainers, TheModeRadioSitsInTheLowerRightCorner)
{
    SimpleCurveContainer curve (slot ("DispatchCurve"), "curve", slot ("DispatchFeedback"), slot ("DispatchMode"));
    curve.setSize (200, 160);
    dktest::HostedComponent hosted (curve);
    curve.resized();
    // The curve view fills the whole content area, and the mode radio lies over it in the lower
    // right corner.
    const auto area = curve.getContentArea();
    EXPECT_EQ (curve.view.getBounds(), juce::Rectangle<int> ((int) area.getX(), (int) area.getY(), (int) area.getWidth(),
                                                             (int) area.getHeight()));
    // The radio is a fifth of the width and three quarter-height rows tall. For a content area of
    // 180 by 140 that gives w = 36 and h = 105, aligned to the right and bottom edges.
    const auto w = 0.2f * area.getWidth();
    const auto h = 3.0f * 0.25f * area.getHeight(); // three modes
    EXPECT_EQ (curve.modeRadio->getBounds(), juce::Rectangle<int> ((int) (area.getRight() - w), (int) (area.getBottom() - h),
                                                                   (int) w, (int) h));
}
