// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the response-curve view and the envelope outline: a drag that bends the wrong way or by the wrong amount, a double click that does not reset, presses that give other than one gesture each, duplicated or stray feedback dots, and a misdrawn envelope outline.
#include "support/GestureCounter.h"
#include "support/UiHarness.h"
#include "views/ADSRShape.h"
#include "views/SimpleCurveView.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
/** A curve view bent by the test processor's "Pan" (-1..1, default 0). */
struct Curve
{
    Curve()
    {
        view.state = &processor.state;
        view.hostParameter = &processor.parameter ("Pan");
        view.gesture.listener = &gestures;
        host.setSize (100, 100);
        host.addAndMakeVisible (view);
        view.setBounds (0, 0, 100, 100);
    }

    float bend() { return processor.value ("Pan"); }

    dktest::UiTestProcessor processor;
    LayoutMetricsHost host;
    SimpleCurveView view;
    dktest::GestureCounter gestures;
};
} // namespace

TEST (SimpleCurveView, ADiagonalDragBendsTheCurveAndADoubleClickResetsIt)
{
    Curve c;
    dktest::MouseSim mouse (c.view);
    mouse.down ({ 40, 40 });
    mouse.drag ({ 65, 65 }); // a quarter of the diagonal towards the lower right
    EXPECT_NEAR (c.bend(), 0.5f, 0.01f);
    mouse.drag ({ 15, 15 }); // as far the other way
    EXPECT_NEAR (c.bend(), -0.5f, 0.01f);
    mouse.drag ({ 65, 15 }); // across the diagonal: no bend
    EXPECT_NEAR (c.bend(), 0.0f, 0.01f);
    mouse.drag ({ 100, 100 });
    mouse.up ({ 100, 100 });
    EXPECT_EQ (c.bend(), 1.0f) << "held inside the parameter's range";
    EXPECT_EQ (c.gestures.began, 1);
    EXPECT_EQ (c.gestures.ended, 1);

    c.view.defaultValue = 0.0f;
    mouse.doubleClick ({ 50, 50 });
    EXPECT_EQ (c.bend(), 0.0f);
    EXPECT_EQ (c.gestures.began, c.gestures.ended);
    EXPECT_EQ (c.gestures.began, 4) << "two clicks and the reset";
}

TEST (SimpleCurveView, RightClicksLeaveTheBendAlone)
{
    Curve c;
    dktest::MouseSim mouse (c.view);
    mouse.down ({ 10, 10 }, dktest::MouseSim::right());
    mouse.drag ({ 90, 90 });
    mouse.up ({ 90, 90 });
    mouse.doubleClick ({ 10, 10 }, dktest::MouseSim::right());
    EXPECT_EQ (c.bend(), 0.0f);
    EXPECT_EQ (c.gestures.began, 0);
}

TEST (SimpleCurveView, OneDragIsOneUndoStep)
{
    Curve c;
    dktest::MouseSim mouse (c.view);
    mouse.down ({ 20, 20 });
    mouse.dragTo ({ 60, 60 });
    mouse.up ({ 60, 60 });
    c.processor.recordChanges();
    ASSERT_GT (c.bend(), 0.5f);
    c.processor.undoManager.undo();
    EXPECT_EQ (c.bend(), 0.0f);
}

TEST (SimpleCurveView, AnUnbentCurveIsTheDiagonal)
{
    for (const bool bipolar : { false, true })
    {
        Curve c;
        c.view.bipolar = bipolar;
        const auto path = c.view.makeCurvePath ({ 0, 0, 100, 100 }, 0.0f);
        EXPECT_TRUE (dktest::boundsNear (path.getBounds(), { 0, 0, 100, 100 }, 0.01f)) << bipolar;
        for (float x : { 10.0f, 50.0f, 90.0f })
        {
            juce::Point<float> nearest;
            path.getNearestPoint ({ x, 100.0f - x }, nearest);
            EXPECT_LT (nearest.getDistanceFrom ({ x, 100.0f - x }), 0.5f) << "x " << x << " bipolar " << bipolar;
        }

        const auto image = dktest::render (c.view);
        EXPECT_GT (dktest::pixel (image, 50, 50).getAlpha(), 60) << "drawn through the centre";
        EXPECT_EQ (dktest::pixel (image, 75, 75).getAlpha(), 0);
    }
}

TEST (SimpleCurveView, FeedbackDotsSitOnTheCurveOncePerValue)
{
    Curve c;
    std::array<std::atomic<float>, 16> feedback {};
    const float values[] = { 0.5f, 0.5f, 1.5f, -0.25f };
    for (int i = 0; i < 4; ++i)
        feedback[(size_t) i] = values[i];
    c.view.feedbackValues = feedback.data();
    c.view.feedbackCount = 4;
    c.view.bipolar = true;
    EXPECT_TRUE (c.view.refreshFromDisplayValues());
    EXPECT_FALSE (c.view.refreshFromDisplayValues());

    // On an unbent bipolar curve a value o sits at (0.5 o + 0.5) across and up.
    const auto centre = c.view.feedbackDotCentre (0.5f, 0.0f, 100.0f, 100.0f);
    ASSERT_TRUE (centre.has_value());
    EXPECT_EQ (*centre, juce::Point<float> (75.0f, 25.0f));
    EXPECT_FALSE (c.view.feedbackDotCentre (1.5f, 0.0f, 100.0f, 100.0f).has_value());

    // Bent, a dot stays on the curve: its height is the curve's value at its place.
    for (const float bend : { -0.9f, 0.6f })
    {
        const auto p = *c.view.feedbackDotCentre (-0.25f, bend, 100.0f, 100.0f);
        const auto input = 2.0f * p.x / 100.0f - 1.0f;
        EXPECT_NEAR (SimpleCurveView::curveValue (input, bend), -0.25f, 1.0e-4f) << bend;
    }

    // Two dots are drawn: 0.5 once, -0.25 once, 1.5 never.
    c.view.accentColour = juce::Colour (0xffff0000);
    const auto image = dktest::render (c.view);
    const auto red = [] (juce::Colour px) { return px.getRed() > 200 && px.getGreen() < 60 && px.getAlpha() > 200; };
    EXPECT_GT (dktest::countPixels (image, { 70, 20, 11, 11 }, red), 5);
    EXPECT_GT (dktest::countPixels (image, { 32, 57, 11, 11 }, red), 5);
}

TEST (ADSRShape, OutlineFollowsTheFourValues)
{
    ADSRShape shape;
    auto points = [&] (float w, float h) {
        std::vector<juce::Point<float>> result;
        const auto outline = shape.makeOutline (w, h);
        juce::Path::Iterator it (outline);
        while (it.next())
            if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
                result.push_back ({ it.x1, it.y1 });
        return result;
    };

    using P = juce::Point<float>;
    EXPECT_EQ (points (200, 100), (std::vector<P> { { 0, 100 }, { 0, 0 }, { 0, 100 }, { 50, 100 }, { 50, 100 } }));

    shape.attack = 0.5f;
    shape.decay = 1.0f;
    shape.sustain = 0.75f;
    shape.release = 0.5f;
    EXPECT_EQ (points (200, 100), (std::vector<P> { { 0, 100 }, { 25, 0 }, { 75, 25 }, { 125, 25 }, { 162.5f, 100 } }));

    shape.setSize (200, 100);
    const auto image = dktest::render (shape);
    EXPECT_TRUE (dktest::pixelNear (image, 100, 60, juce::Colour (ADSRShape::colour).withAlpha ((juce::uint8) 51), 10)) << "filled inside";
    EXPECT_EQ (dktest::pixel (image, 190, 20).getAlpha(), 0) << "nothing outside";
}
