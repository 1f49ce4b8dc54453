// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the range and dynamics views: which thumb or threshold a press takes, drag mappings and their limits, the upper threshold kept above the lower, curve shapes, and one undo step and gesture per drag.
#include "FrameworkViewsFixture.h"
#include "views/CompressorViews.h"
#include "views/DoubleSliderView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Wires a 300 by 30 px DoubleSliderView to the test processor's "Low" and "High" parameters. Each
// test builds a fresh one, so gesture counts and the undo history start empty.
struct Range
{
    Range()
    {
        // Both axes span 20 to 20000. FilterFromProportion maps a proportion over these same
        // bounds, and the edge tests expect 20000 once a thumb reaches proportion 1.
        view.lowAxis = { 20.0f, 20000.0f, "Low" };
        view.highAxis = { 20.0f, 20000.0f, "High" };
        view.lowParameter = &processor.get ("Low");
        view.highParameter = &processor.get ("High");
        view.state = &processor.frameworkState;
        view.gesture.listener = &gestures;
        // The view is 300 px wide, so a proportion p is pressed at x = p * 300; for example 0.23
        // lands at x 69. The y of 15 is mid-height.
        host.setSize (300, 30);
        host.addAndMakeVisible (view);
        view.setBounds (0, 0, 300, 30);
        // Syncs the view with the processor's defaults before any test reads it. The label test
        // relies on this for the untouched "2000 Hz" of High.
        follow();
    }

    /** What the container's listener does after every write. */
    void follow()
    {
        // Pushes both plain values before refresh() so the view redraws from a consistent pair.
        // Tests call this after every direct processor write.
        view.setParameterValue ("Low", processor.plain ("Low"));
        view.setParameterValue ("High", processor.plain ("High"));
        view.refresh();
    }

    void place (float low, float high)
    {
        // Converts proportions to plain hertz so a case can be written in slider positions.
        processor.set ("Low", FilterFromProportion (low, view.lowAxis));
        processor.set ("High", FilterFromProportion (high, view.highAxis));
        processor.record(); // before the press, so the press's undo step holds only its own changes
        follow();
    }

    static float FilterFromProportion (float p, const ParameterAxis& axis)
    {
        // Interpolates in log space: p 0 gives 20, p 1 gives 20000, and p 0.5 gives sqrt(20 *
        // 20000), about 632.5 Hz.
        return std::exp (std::log (axis.minimum) + p * (std::log (axis.maximum) - std::log (axis.minimum)));
    }

    dktest::FrameworkTestProcessor processor;
    LayoutMetricsHost host;
    DoubleSliderView view;
    // Counts the began and ended gesture callbacks the view sends through gesture.listener.
    dktest::GestureCounter gestures;
};
} // namespace

TEST (DoubleSliderView, APressChoosesTheThumbOrBothByDistance)
{
    struct Case
    {
        float low, high, pressAt;
        int mode;
    };
    // Thumbs sit at x 60 and x 240 in all but the last case. The grab zone is 0.05 of the width,
    // 15 px, around each thumb; the comments give the expected choice.
    const Case cases[] = {
        { 0.2f, 0.8f, 0.5f, DoubleSliderView::dragBoth },  // halfway, well clear of both
        { 0.2f, 0.8f, 0.23f, DoubleSliderView::dragLow },  // within 0.05 of the low thumb
        { 0.2f, 0.8f, 0.78f, DoubleSliderView::dragHigh }, // within 0.05 of the high thumb
        { 0.2f, 0.8f, 0.1f, DoubleSliderView::dragLow },   // outside, nearer low
        { 0.5f, 0.5f, 0.5f, DoubleSliderView::dragHigh },  // equal thumbs: the high one
    };
    for (const auto& c : cases)
    {
        Range r;
        r.place (c.low, c.high);
        dktest::MouseSim mouse (r.view);
        // The press alone decides dragMode, so no drag is needed before the check.
        mouse.down ({ c.pressAt * 300.0f, 15.0f });
        EXPECT_EQ (r.view.dragMode, c.mode) << c.low << " " << c.high << " at " << c.pressAt;
        mouse.up ({ c.pressAt * 300.0f, 15.0f });
        // Release must clear the mode whichever target was taken.
        EXPECT_EQ (r.view.dragMode, DoubleSliderView::dragNone);
        // Every case, including a press that moves both thumbs, opens and closes exactly one
        // gesture.
        EXPECT_EQ (r.gestures.began, 1);
        EXPECT_EQ (r.gestures.ended, 1);
    }
}

// Both thumbs move by the same amount and are clipped one by one at the edge, rather than the pair
// stopping when the first one hits it.
TEST (DoubleSliderView, DraggingBothAgainstAnEdgeStopsEachThumbThere)
{
    Range r;
    r.place (0.2f, 0.6f);
    dktest::MouseSim mouse (r.view);
    // x 120 is proportion 0.4, 0.2 from both thumbs, so the press takes both.
    mouse.down ({ 120.0f, 15.0f });
    // A 240 px move is +0.8: low goes 0.2 to 1.0 and high goes 0.6 to 1.4, which is held at 1.0.
    mouse.dragTo ({ 360.0f, 15.0f });
    EXPECT_NEAR (r.view.lowPosition.load(), 1.0f, 1.0e-4f) << "0.2 + 0.8, pinned";
    EXPECT_NEAR (r.view.highPosition.load(), 1.0f, 1.0e-4f);
    mouse.up ({ 360.0f, 15.0f });
    EXPECT_NEAR (r.processor.plain ("Low"), 20000.0f, 1.0f);
    EXPECT_NEAR (r.processor.plain ("High"), 20000.0f, 1.0f);

    // record() flushes the drag's writes into the undo history before undo. One undo must restore
    // High to 20 * 1000^0.6, about 1262 Hz, so both thumbs changed in one step.
    r.processor.record();
    r.processor.frameworkUndo.undo();
    EXPECT_NEAR (r.processor.plain ("High"), Range::FilterFromProportion (0.6f, r.view.highAxis), 1.0f) << "one undo step";
}

TEST (DoubleSliderView, AThumbDraggedPastTheEdgeIsLimitedByTheParameter)
{
    Range r;
    r.place (0.2f, 0.8f);
    dktest::MouseSim mouse (r.view);
    // x 240 is exactly the high thumb at 0.8, so only High moves. The drag to 900 px, three widths
    // out, must still leave the parameter at its maximum and not beyond.
    mouse.down ({ 240.0f, 15.0f });
    mouse.dragTo ({ 900.0f, 15.0f });
    mouse.up ({ 900.0f, 15.0f });
    EXPECT_FLOAT_EQ (r.processor.plain ("High"), 20000.0f);
}

TEST (DoubleSliderView, LabelsReadWholeHertzAndRightClicksChangeNothing)
{
    Range r;
    // 439.6 is chosen so the label must round to whole hertz, showing "440 Hz".
    r.processor.set ("Low", 439.6f);
    r.follow();
    EXPECT_EQ (r.view.lowLabel.getText(), "440 Hz");
    EXPECT_EQ (r.view.highLabel.getText(), "2000 Hz");

    dktest::MouseSim mouse (r.view);
    // A right-button press near the low thumb, then a drag, must neither change Low nor open a
    // gesture.
    mouse.down ({ 10.0f, 15.0f }, dktest::MouseSim::right());
    mouse.drag ({ 200.0f, 15.0f });
    mouse.up ({ 200.0f, 15.0f });
    EXPECT_NEAR (r.processor.plain ("Low"), 439.6f, 0.01f);
    EXPECT_EQ (r.gestures.began, 0);
}

TEST (DoubleSliderView, CrossedThumbsLeaveTheMiddleSegmentEmpty)
{
    Range r;
    // Low at 0.7 (x 210) and high at 0.3 (x 90) are crossed on purpose.
    r.place (0.7f, 0.3f);
    // The labels are hidden so their text cannot cover the sampled pixels.
    r.view.lowLabel.setVisible (false);
    r.view.highLabel.setVisible (false);
    const auto image = dktest::render (r.view, juce::Colours::black);
    // Between the thumbs (x 90..210) the high segment's colour, not the middle one's.
    EXPECT_TRUE (dktest::pixelNear (image, 150, 25, juce::Colour (0xffff6759), 12));
    // x 40 lies left of both thumbs and must keep the colour of the segment below the low thumb,
    // within a tolerance of 12.
    EXPECT_TRUE (dktest::pixelNear (image, 40, 25, juce::Colour (0xff54bd61), 12));
}

//==============================================================================
TEST (CompressorWindow, TheCurveIsTheIdentityUpToAKneeAtTheTopRight)
{
    // Index 0 is the threshold, index 1 the slope and index 4 the make-up, as the later comment
    // uses them. With threshold 0 nothing in the 60 dB range is compressed.
    const std::array<float, 5> values { 0.0f, 0.5f, 0.0f, 0.0f, 0.0f };
    // A 120 px square spans 60 dB, so each dB is 2 px and 0 dB is the top edge.
    const auto curve = CompressorWindow::transferCurve (values, 120.0f, 120.0f);
    const auto bounds = curve.getBounds();
    EXPECT_NEAR (bounds.getX(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (bounds.getBottom(), 120.0f, 1.0e-3f);
    EXPECT_NEAR (bounds.getY(), 0.0f, 1.0e-3f);
    // The start point at the bottom left, the line through the middle.
    juce::Path::Iterator it (curve);
    ASSERT_TRUE (it.next());
    EXPECT_FLOAT_EQ (it.y1, 120.0f);
    ASSERT_TRUE (it.next());
    EXPECT_FLOAT_EQ (it.x1, 120.0f);
    EXPECT_FLOAT_EQ (it.y1, 0.0f);

    // Threshold -30 dB with slope 0.5 and 6 dB make-up: the right end sits 15 dB lower, then 6 up.
    const std::array<float, 5> compressed { -30.0f, 0.5f, 0.0f, 0.0f, 6.0f };
    const auto c = CompressorWindow::transferCurve (compressed, 120.0f, 120.0f);
    // At 0 dB input the output is -30 + 30 * 0.5 + 6 = -9 dB. That is 9 dB below the top, y 120 *
    // 9 / 60 = 18.
    EXPECT_NEAR (c.getCurrentPosition().y, 120.0f * (15.0f - 6.0f) / 60.0f, 1.0e-3f);
}

TEST (CompressorWindow, DraggingMovesTheParametersAlongTheDiagonalsWithinTheirRanges)
{
    dktest::FrameworkTestProcessor processor;
    LayoutMetricsHost host;
    CompressorWindow view;
    dktest::GestureCounter gestures;
    view.gesture.listener = &gestures;
    view.state = &processor.frameworkState;
    // "Main" starts at 50 and "Second" at 0, as the expected values and the undo check show.
    view.firstParameter = &processor.get ("Main");
    view.secondParameter = &processor.get ("Second");
    host.setSize (300, 400);
    host.addAndMakeVisible (view);
    view.setBounds (0, 0, 300, 400);

    dktest::MouseSim mouse (view);
    mouse.down ({ 100.0f, 100.0f });
    // A 50 px horizontal move counts only through its projection on the diagonal, 50 * k, about
    // 35.36 px. Main becomes 50 + 100 * 35.36 / 500, about 57.07, and Second becomes 200 * 35.36 /
    // 250, about 28.28.
    mouse.drag ({ 150.0f, 100.0f });
    const auto k = 0.70710677f;
    EXPECT_NEAR (processor.plain ("Main"), 50.0f + 100.0f * (50.0f * k) / 500.0f, 0.01f);
    EXPECT_NEAR (processor.plain ("Second"), 0.0f + 200.0f * (50.0f * k) / 250.0f, 0.01f);

    // A far move up and to the right must hold Main at its maximum of 100.
    mouse.drag ({ 2000.0f, -2000.0f });
    mouse.up ({ 2000.0f, -2000.0f });
    EXPECT_FLOAT_EQ (processor.plain ("Main"), 100.0f);
    // Both drag steps and the clamp belong to one gesture.
    EXPECT_EQ (gestures.began, 1);
    EXPECT_EQ (gestures.ended, 1);

    // After record(), one undo returns Main to its starting 50.
    processor.record();
    processor.frameworkUndo.undo();
    EXPECT_FLOAT_EQ (processor.plain ("Main"), 50.0f);
}

TEST (CompressorWindow, TheLevelBandShowsOnlyAboveTheMeterFloor)
{
    LayoutMetricsHost host;
    CompressorWindow view;
    host.setSize (120, 120);
    host.addAndMakeVisible (view);
    view.setBounds (0, 0, 120, 120);
    std::array<std::atomic<float>, 5> display {};
    display[1] = 1.0f;
    view.displayValues = display.data();
    // refreshFromDisplayValues reports whether anything changed. The second identical call must
    // return false so the view is not repainted without cause.
    ASSERT_TRUE (view.refreshFromDisplayValues());
    EXPECT_FALSE (view.refreshFromDisplayValues()) << "no change, no repaint";

    const juce::Rectangle<int> underCurve { 80, 100, 10, 10 };
    // Index 3 drives the level band. At 46 the area under the curve must stay almost black; at 100
    // it must be lit.
    display[3] = 46.0f;
    view.refreshFromDisplayValues();
    const auto quiet = dktest::averageColour (dktest::render (view, juce::Colours::black), underCurve);
    display[3] = 100.0f;
    view.refreshFromDisplayValues();
    const auto loud = dktest::averageColour (dktest::render (view, juce::Colours::black), underCurve);
    EXPECT_LT (quiet.getBrightness(), 0.02f);
    EXPECT_GT (loud.getBrightness(), 0.1f);
}

//==============================================================================
namespace
{
// Hosts any threshold view on "Upper" and "Lower" at 100 by 600 px. yOf maps 0 dB to y 0 and -60
// dB to y 600, which is 10 px per dB; for example -30 dB is y 300.
template <typename View>
struct Thresholds
{
    Thresholds()
    {
        view.state = &processor.frameworkState;
        view.upperHost = &processor.get ("Upper");
        view.lowerHost = &processor.get ("Lower");
        view.gesture.listener = &gestures;
        host.setSize (100, 600);
        host.addAndMakeVisible (view);
        view.setBounds (0, 0, 100, 600);
    }

    /** The y of a level in dB. */
    static float yOf (float db) { return (1.0f - (60.0f + db) / 60.0f) * 600.0f; }

    dktest::FrameworkTestProcessor processor;
    LayoutMetricsHost host;
    View view;
    dktest::GestureCounter gestures;
};
} // namespace

TEST (DoubleCompressorWindow, ADragDownATenthLowersBothThresholdsBy6dBEachStoppingAtTheFloor)
{
    Thresholds<DoubleCompressorWindow> t;
    dktest::MouseSim mouse (t.view);
    mouse.down ({ 50.0f, 100.0f });
    // A 60 px drag is a tenth of 600 px, which is 6 dB. Upper goes -10 to -16 and Lower goes -30
    // to -36.
    mouse.drag ({ 50.0f, 160.0f });
    EXPECT_NEAR (t.processor.plain ("Upper"), -16.0f, 0.01f);
    EXPECT_NEAR (t.processor.plain ("Lower"), -36.0f, 0.01f);
    // The total move is 300 px, 30 dB. Upper reaches -40, while Lower stops at the -60 floor
    // instead of -60 - 0.
    mouse.drag ({ 50.0f, 400.0f });
    mouse.up ({ 50.0f, 400.0f });
    EXPECT_NEAR (t.processor.plain ("Upper"), -40.0f, 0.01f);
    EXPECT_NEAR (t.processor.plain ("Lower"), -60.0f, 0.01f) << "stays at the floor";
    EXPECT_EQ (t.gestures.began, 1);
    EXPECT_EQ (t.gestures.ended, 1);
    // Both thresholds return to their defaults of -10 and -30 in one undo step.
    t.processor.record();
    t.processor.frameworkUndo.undo();
    EXPECT_NEAR (t.processor.plain ("Upper"), -10.0f, 0.01f);
    EXPECT_NEAR (t.processor.plain ("Lower"), -30.0f, 0.01f);
}

TEST (DoubleCompressorWindow, LevelShadingNeedsMoreThanTheFloor)
{
    Thresholds<DoubleCompressorWindow> t;
    // A level exactly at the -60 floor must leave the shading off; 0 dB must turn it on.
    std::atomic<float> level { -60.0f };
    t.view.levelPointer = &level;
    t.view.refreshFromParameters();
    const juce::Rectangle<int> underCurve { 60, 590, 20, 8 };
    const auto silent = dktest::averageColour (dktest::render (t.view, juce::Colours::black), underCurve);
    level = 0.0f;
    // The level changed since the last refresh, so the call must report a change.
    EXPECT_TRUE (t.view.refreshFromParameters());
    const auto full = dktest::averageColour (dktest::render (t.view, juce::Colours::black), underCurve);
    EXPECT_LT (silent.getBrightness(), 0.02f);
    EXPECT_GT (full.getBrightness(), 0.1f);
}

TEST (MultibandCompressorBandView, APressTakesTheNearerThresholdOrBoth)
{
    struct Case
    {
        float pressDb;
        size_t targets;
        bool upperFirst;
    };
    // Upper -10, lower -30.
    const Case cases[] = { { -12.0f, 1, true }, { -5.0f, 1, true }, { -28.0f, 1, false }, { -50.0f, 1, false }, { -20.0f, 2, true } };
    for (const auto& c : cases)
    {
        Thresholds<MultibandCompressorBandView> t;
        dktest::MouseSim mouse (t.view);
        // yOf converts each case's dB into a press height, for example -12 dB to y 120.
        mouse.down ({ 50.0f, t.yOf (c.pressDb) });
        ASSERT_EQ (t.view.dragTargets.size(), c.targets) << c.pressDb;
        EXPECT_EQ (t.view.dragTargets[0].parameter == t.view.upperHost, c.upperFirst) << c.pressDb;
        mouse.up ({ 50.0f, t.yOf (c.pressDb) });
        // The release must empty the targets list whatever the press took.
        EXPECT_TRUE (t.view.dragTargets.empty());
    }
}

TEST (MultibandCompressorBandView, TheLowerThresholdDraggedAboveTheUpperPullsItAlong)
{
    Thresholds<MultibandCompressorBandView> t;
    dktest::MouseSim mouse (t.view);
    // The lower threshold is pressed at y 300 and dragged above the upper at -10, up to -2. The
    // upper must be pushed along to the same -2 rather than block the drag.
    mouse.down ({ 50.0f, t.yOf (-30.0f) });
    mouse.dragTo ({ 50.0f, t.yOf (-2.0f) });
    mouse.up ({ 50.0f, t.yOf (-2.0f) });
    EXPECT_NEAR (t.processor.plain ("Lower"), -2.0f, 0.05f);
    EXPECT_NEAR (t.processor.plain ("Upper"), -2.0f, 0.05f);
}

TEST (MultibandCompressorBandView, HoverMarksTheZoneAndADimmedBandDrawsNoBar)
{
    Thresholds<MultibandCompressorBandView> t;
    dktest::MouseSim mouse (t.view);
    // -5 dB lies in the upper zone only. -20 dB, between the thresholds, marks both, matching the
    // press rule.
    mouse.move ({ 50.0f, t.yOf (-5.0f) });
    EXPECT_TRUE (t.view.upperHovered);
    EXPECT_FALSE (t.view.lowerHovered);
    mouse.move ({ 50.0f, t.yOf (-20.0f) });
    EXPECT_TRUE (t.view.upperHovered && t.view.lowerHovered);
    // Leaving the view must clear both hover flags.
    mouse.exit ({ 0.0f, 0.0f });
    EXPECT_FALSE (t.view.upperHovered || t.view.lowerHovered);

    // A level2 of 0 lights the bar sampled at x 48 to 52. Setting dimmed must stop that colour
    // from appearing there, even at a loose tolerance of 40.
    t.view.level2 = 0.0f;
    const juce::Rectangle<int> bar { 48, 320, 4, 10 };
    const auto lit = dktest::averageColour (dktest::render (t.view, juce::Colours::black), bar);
    t.view.dimmed = true;
    const auto dimmed = dktest::averageColour (dktest::render (t.view, juce::Colours::black), bar);
    EXPECT_TRUE (dktest::coloursNear (lit, juce::Colour (0xff54bd61), 10));
    EXPECT_FALSE (dktest::coloursNear (dimmed, juce::Colour (0xff54bd61), 40));
}
