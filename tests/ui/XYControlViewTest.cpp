// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the XY pad: positions written to the wrong parameter or range, a pad that does not return to rest (or returns while held), right clicks that move it, and presses that give other than one gesture and one undo step.
#include "support/GestureCounter.h"
#include "support/UiHarness.h"
#include "views/XYControlView.h"

#include <gtest/gtest.h>

namespace
{
/** A pad over the test processor's "Gain" (-60..12, across) and "Pan" (-1..1, up). */
template <typename View>
struct Pad
{
    // Axes and host parameters are bound before updateFromParameters, so the starting position is
    // read from the parameters' current values.
    Pad()
    {
        view.xAxis = &xAxis;
        view.yAxis = &yAxis;
        view.xHostParameter = &processor.parameter ("Gain");
        view.yHostParameter = &processor.parameter ("Pan");
        view.state = &processor.state;
        view.updateFromParameters();
        view.gesture.listener = &gestures;
        host.setSize (200, 100);
        host.addAndMakeVisible (view);
        view.setBounds (0, 0, 200, 100);
    }

    float gain() { return processor.value ("Gain"); }
    float pan() { return processor.value ("Pan"); }

    dktest::UiTestProcessor processor;
    ParameterAxis xAxis { -60.0f, 12.0f, "Gain" };
    ParameterAxis yAxis { -1.0f, 1.0f, "Pan" };
    LayoutMetricsHost host;
    View view;
    dktest::GestureCounter gestures;
};
} // namespace

TEST (XYControlView, APressWritesBothAxesAndTheReleaseReturnsToRest)
{
    Pad<XYControlView> pad;
    // Gain 0 on -60..12 lies at 60 / 72 across; Pan 0 on -1..1 lies at 0.5.
    EXPECT_EQ (pad.view.getPosition(), juce::Point<float> (60.0f / 72.0f, 0.5f)) << "taken from the parameters";

    dktest::MouseSim mouse (pad.view);
    // At (100, 25) on 200 × 100, x is 0.5, giving -60 + 0.5 × 72 = -24; y counts up from the
    // bottom, so 0.75 gives -1 + 0.75 × 2 = 0.5.
    mouse.down ({ 100, 25 });
    EXPECT_NEAR (pad.gain(), -24.0f, 0.01f);
    EXPECT_NEAR (pad.pan(), 0.5f, 0.01f);

    // Positions past the bounds are clamped to 0..1, writing each axis's maximum.
    mouse.drag ({ 500, -40 }); // outside: pinned at the edges
    EXPECT_NEAR (pad.gain(), 12.0f, 0.01f);
    EXPECT_NEAR (pad.pan(), 1.0f, 0.01f);

    // Without hold, the release moves the pad to its rest at (0, 0), which writes both minima.
    mouse.up ({ 500, -40 });
    EXPECT_EQ (pad.view.getPosition(), juce::Point<float> (0.0f, 0.0f));
    EXPECT_NEAR (pad.gain(), -60.0f, 0.01f);
    EXPECT_NEAR (pad.pan(), -1.0f, 0.01f);
    EXPECT_EQ (pad.gestures.began, 1);
    EXPECT_EQ (pad.gestures.ended, 1);
}

TEST (XYControlView, AHeldPadStaysWhereItIsLetGoUntilHoldIsTurnedOff)
{
    Pad<XYMidiView> pad;
    EXPECT_TRUE (pad.view.hold);

    dktest::MouseSim mouse (pad.view);
    // (50, 75) is 0.25 across and 0.25 up, so Gain reads -42 and Pan -0.5, and with hold they stay
    // after the release.
    mouse.down ({ 50, 75 });
    mouse.up ({ 50, 75 });
    EXPECT_NEAR (pad.gain(), -42.0f, 0.01f);
    EXPECT_NEAR (pad.pan(), -0.5f, 0.01f);

    // Turning hold off moves the MIDI pad to its rest at the middle, writing -24 and 0, and the
    // counts show no gesture beyond the press.
    pad.view.setHold (false);
    EXPECT_EQ (pad.view.getPosition(), juce::Point<float> (0.5f, 0.5f)) << "the MIDI pad rests in the middle";
    EXPECT_NEAR (pad.gain(), -24.0f, 0.01f);
    EXPECT_NEAR (pad.pan(), 0.0f, 0.01f);
    EXPECT_EQ (pad.gestures.began, 1);
    EXPECT_EQ (pad.gestures.ended, 1);
}

TEST (XYControlView, RightButtonEventsNeverWriteAParameter)
{
    Pad<XYControlView> pad;
    const auto gain = pad.gain();
    const auto pan = pad.pan();
    dktest::MouseSim mouse (pad.view);
    mouse.down ({ 10, 10 }, dktest::MouseSim::right());
    mouse.drag ({ 150, 90 });
    mouse.up ({ 150, 90 });
    EXPECT_EQ (pad.gain(), gain);
    EXPECT_EQ (pad.pan(), pan);
    EXPECT_EQ (pad.gestures.began, 0);
    EXPECT_EQ (pad.gestures.ended, 0);
}

TEST (XYControlView, OnePressIsOneUndoStep)
{
    Pad<XYControlView> pad;
    // With hold on, the release leaves the values where the drag put them, so the undo is the only
    // thing moving them back.
    pad.view.hold = true;
    dktest::MouseSim mouse (pad.view);
    mouse.down ({ 20, 20 });
    mouse.dragTo ({ 180, 80 });
    mouse.up ({ 180, 80 });
    pad.processor.recordChanges();
    // This guards that the press changed Gain, or the undo below would prove nothing.
    ASSERT_NE (pad.gain(), 0.0f);

    pad.processor.undoManager.undo();
    EXPECT_EQ (pad.gain(), 0.0f);
    EXPECT_EQ (pad.pan(), 0.0f);
}

TEST (XYControlView, FollowsParameterChangesByAxisIdOnly)
{
    Pad<XYControlView> pad;
    pad.view.setParameterValue ("Gain", -60.0f);
    pad.view.setParameterValue ("Pan", 3.0f); // outside the axis: not clamped
    pad.view.setParameterValue ("Mode", 1.0f);
    // Gain -60 gives x = 0 and Pan 3 gives (3 + 1) / 2 = 2, while Mode, no axis's id, changes
    // nothing.
    EXPECT_EQ (pad.view.getPosition(), juce::Point<float> (0.0f, 2.0f));

    // The handle still lies inside the pad.
    const auto s = pad.view.getHandleSize();
    // Even with y = 2 the handle centre is kept half a handle inside the top-left corner.
    EXPECT_EQ (pad.view.getHandleCentre(), juce::Point<float> (s / 2.0f, s / 2.0f));
}

TEST (XYControlView, DrawsOnlyItsOutlineUntilPressedAndHoverShowsAtTheNextRefresh)
{
    Pad<XYControlView> pad;
    pad.view.setParameterValue ("Gain", 12.0f);
    auto image = dktest::render (pad.view);
    // Gain 12 puts the handle at the right edge, yet before any press the centre stays transparent
    // and only the outline at the left edge is drawn.
    EXPECT_EQ (dktest::pixel (image, 100, 50).getAlpha(), 0) << "no fill before a press";
    EXPECT_GT (dktest::pixel (image, 0, 50).getAlpha(), 100) << "the outline";

    dktest::MouseSim mouse (pad.view);
    mouse.down ({ 200, 100 });
    image = dktest::render (pad.view);
    const auto centre = pad.view.getHandleCentre();
    EXPECT_TRUE (dktest::pixelNear (image, (int) centre.x, (int) centre.y, pad.view.accentColour, 10));
    const auto normal = pad.view.getHandleSize();

    mouse.enter ({ 100, 50 });
    EXPECT_TRUE (pad.view.needsRepaint.load());
    // Hovering grows the handle from 12 to 14 units and only marks the view for repaint;
    // repaintIfNeeded then clears the mark.
    EXPECT_FLOAT_EQ (pad.view.getHandleSize() / normal, 14.0f / 12.0f);
    pad.view.repaintIfNeeded();
    EXPECT_FALSE (pad.view.needsRepaint.load());
    mouse.up ({ 200, 100 });
}
