// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the table, wavetable, waveshaper, time-stop, grain and animated views: pointer and drag mappings, rows and frames chosen and interpolated, empty data drawn as nothing, label texts and curve exponents.
#include "FrameworkViewsFixture.h"
#include "views/AnimatedViews.h"
#include "views/GranulizerViews.h"
#include "views/TableWindows.h"
#include "views/TimeStopXYControlView.h"
#include "views/WaveshaperWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/** Rows whose every point holds the row's number, so a drawn height tells the row. */
std::vector<float> constantRows (size_t rows, size_t points)
{
    // Row r of rows is filled with r / (rows - 1), so three rows hold 0, 0.5 and 1; the jmax keeps
    // a single row at 0 instead of dividing by zero.
    std::vector<float> table (rows * points);
    for (size_t r = 0; r < rows; ++r)
        std::fill_n (table.begin() + (long) (r * points), points, (float) r / (float) juce::jmax ((size_t) 1, rows - 1));
    return table;
}

template <typename Window>
struct Hosted
{
    // The view fills the whole host, so pointer coordinates in the tests are also fractions of w
    // and h: on the default 200 × 100, x = 100 is half the width.
    Hosted (int w = 200, int h = 100)
    {
        host.setSize (w, h);
        host.addAndMakeVisible (view);
        view.setBounds (0, 0, w, h);
    }

    LayoutMetricsHost host;
    Window view;
};
} // namespace

TEST (TableWaveshaperWindow, ThePointerWritesMainByHeightAndSecondByPlace)
{
    dktest::FrameworkTestProcessor processor;
    Hosted<TableWaveshaperWindow> w;
    dktest::GestureCounter gestures;
    w.view.gesture.listener = &gestures;
    w.view.state = &processor.frameworkState;
    w.view.mainParameter = &processor.get ("Main");
    w.view.secondParameter = &processor.get ("Second");

    struct Case
    {
        juce::Point<float> at;
        float main, second;
    };
    // Main follows height from 100 at the top to 0 at the bottom, and Second follows place from
    // -100 at the left to 100 at the right; the third case, at y = 25 of 100 and x = 100 of 200,
    // gives Main 100 × (1 - 0.25) = 75 and Second 0.
    const Case cases[] = { { { 0.0f, 0.0f }, 100.0f, -100.0f }, { { 200.0f, 100.0f }, 0.0f, 100.0f }, { { 100.0f, 25.0f }, 75.0f, 0.0f } };
    dktest::MouseSim mouse (w.view);
    for (const auto& c : cases)
    {
        mouse.down (c.at);
        EXPECT_NEAR (processor.plain ("Main"), c.main, 0.01f);
        EXPECT_NEAR (processor.plain ("Second"), c.second, 0.01f);
        mouse.up (c.at);
    }
    // Each press and release pair counts as one gesture, so the three cases give three begins and
    // three ends.
    EXPECT_EQ (gestures.began, 3);
    EXPECT_EQ (gestures.ended, 3);

    mouse.down ({ 10.0f, 10.0f }, dktest::MouseSim::right());
    // Main still holds 75 from the last left press, so any write by the right press would show
    // here.
    EXPECT_NEAR (processor.plain ("Main"), 75.0f, 0.01f) << "right clicks write nothing";
}

TEST (TableWaveshaperWindow, WithoutATableItDrawsOnlyItsFrame)
{
    Hosted<TableWaveshaperWindow> w;
    std::atomic<float> position { 0.5f };
    w.view.positionDisplay = &position;
    // No table pointer is set, so the refresh has no rows to build paths from, and both the
    // current and the stacked paths stay empty even with a position given.
    w.view.refreshIfValuesChanged();
    w.view.stacked = true;
    const auto image = dktest::render (w.view, juce::Colours::black);
    EXPECT_TRUE (w.view.getCurrentPath().isEmpty());
    EXPECT_TRUE (w.view.getStackedPath().isEmpty());
    // The checked area stays 20 px inside every edge, so the frame is left out and every inner
    // pixel must stay within 4 of the black background.
    EXPECT_EQ (dktest::countPixelsNear (image, { 20, 20, 160, 60 }, juce::Colours::black, 4), 160 * 60);
}

TEST (TableWaveshaperWindow, RowsArePickedAndInterpolatedByPosition)
{
    struct Case
    {
        int rows;
        float position;
        float expectedValue; // the constant row value read at that position
        size_t stackedCurves;
    };
    // At 8 rows, position 0.25 lands on row 0.25 × 7 = 1.75, between rows holding 1/7 and 2/7;
    // interpolating gives 1/7 + 0.75 × 1/7 = 0.25, the value expected.
    const Case cases[] = {
        { 1, 0.7f, 0.0f, 1 },   // one row: used for every position, drawn once
        { 3, 0.5f, 0.5f, 3 },   // row 1 exactly
        { 8, 0.25f, 0.25f, 5 }, // halfway between rows, five curves drawn
    };
    for (const auto& c : cases)
    {
        Hosted<TableWaveshaperWindow> w;
        auto table = constantRows ((size_t) c.rows, TableWaveshaperWindow::pointsPerRow);
        std::atomic<bool> changed { true };
        w.view.table = table.data();
        w.view.rowCount = &c.rows;
        w.view.tableChanged = &changed;
        w.view.refreshIfValuesChanged();
        // The refresh clears the shared changed flag, so a later refresh without a new table has
        // nothing to rebuild.
        EXPECT_FALSE (changed.load()) << "the flag is taken";
        // At most five rows are drawn stacked: eight rows give 5, three give 3 and one gives 1.
        EXPECT_EQ (w.view.rowsDrawn, juce::jmin ((size_t) c.rows, (size_t) 5));

        juce::Path current;
        w.view.createTablePath (c.position, current);
        // Flat: y = (0.5 - v * 0.45) * H.
        EXPECT_NEAR (current.getBounds().getCentreY(), (0.5f - c.expectedValue * 0.45f) * 100.0f, 0.01f) << c.rows;
        // The points are placed at x = i / 400 × W, so the last reaches 199.5 px on a 200 px view,
        // not 200.
        EXPECT_NEAR (current.getBounds().getRight(), 399.0f / 400.0f * 200.0f, 0.01f) << "one point short of the right edge";

        w.view.stacked = true;
        dktest::render (w.view);
        // Each stacked curve begins with its own startNewSubPath, so counting those counts the
        // curves drawn.
        size_t subPaths = 0;
        for (juce::Path::Iterator it (w.view.getStackedPath()); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                ++subPaths;
        EXPECT_EQ (subPaths, c.stackedCurves) << c.rows;
    }
}

TEST (WavetableWindow, FramesAreStackedFromBackToFrontOrDrawnFlat)
{
    Hosted<WavetableWindow> w;
    // Four frames of 400 points, each frame constant at 0, 1/3, 2/3 and 1.
    auto table = constantRows (4, 400);
    w.view.table = table.data();
    w.view.frameCount = 4;
    w.view.rowCount = 4;
    w.view.position = 0.5f;
    w.view.invalidate();
    dktest::render (w.view);

    std::vector<float> heights;
    for (juce::Path::Iterator it (w.view.getFramesPath()); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            heights.push_back (it.y1);
    // Each frame begins one subpath, so its first y tells where that frame is drawn in the stack.
    ASSERT_EQ (heights.size(), 4u) << "frames at s = 0, 1/3, 2/3, 1";
    for (size_t i = 1; i < heights.size(); ++i)
        EXPECT_LT (heights[i], heights[i - 1]) << "the first frame lowest, the last highest";

    // The current frame at 0.5 lies halfway between frames 1 and 2, at depth 0.5.
    const auto expected = ((4.0f * 0.5f + 1.0f) / 6.0f - 0.5f * 0.38f / 4.0f) * 100.0f;
    // With the numbers filled in, 3/6 - 0.0475 = 0.4525, so the current curve centres at 45.25 px.
    EXPECT_NEAR (w.view.getCurrentPath().getBounds().getCentreY(), expected, 0.01f);

    w.view.stacked = false;
    w.view.invalidate();
    juce::Path flat;
    w.view.createFramePath (1.0f, flat);
    // Flat drawing of frame 1.0 reads the last frame, value 1, so the curve centres at (0.5 -
    // 0.45) × 100 = 5 px.
    EXPECT_NEAR (flat.getBounds().getCentreY(), (0.5f - 0.45f) * 100.0f, 0.01f);
}

TEST (WaveshaperWindow, GridCurveAndDragMappings)
{
    dktest::FrameworkTestProcessor processor;
    Hosted<WaveshaperWindow> w (240, 240);
    // Shape 0 runs from (0, 220) along the bottom grid line to (20, 220), diagonally to (220, 20), on to (240, 20).
    const auto curve = w.view.transferCurve();
    // The curve's bounds span the whole view width and the grid's height, from y = 20 to y = 220.
    EXPECT_TRUE (curve.getBounds().getTopLeft().getDistanceFrom ({ 0.0f, 20.0f }) < 0.01f);
    EXPECT_TRUE (curve.getBounds().getBottomRight().getDistanceFrom ({ 240.0f, 220.0f }) < 0.01f);
    juce::Path::Iterator it (curve);
    ASSERT_TRUE (it.next());
    // The first point sits on the bottom grid line, not at the view's lower edge.
    EXPECT_FLOAT_EQ (it.y1, 220.0f);

    for (int shape : { 12, 13 })
    {
        w.view.shapeType = shape;
        // Shapes 12 and 13 give no points of their own, so what is drawn for them is only the
        // straight diagonal.
        EXPECT_TRUE (w.view.curvePoints().empty()) << "a straight line from -1 to +1";
    }
    w.view.shapeType = 0;

    dktest::MouseSim mouse (w.view);
    mouse.down ({ 100.0f, 100.0f });
    mouse.drag ({ 150.0f, 0.0f });
    // Main keeps its starting 50 because neither host parameter has been bound yet.
    EXPECT_FLOAT_EQ (processor.plain ("Main"), 50.0f) << "no parameters bound: drags change nothing";

    dktest::GestureCounter gestures;
    w.view.gesture.listener = &gestures;
    w.view.state = &processor.frameworkState;
    w.view.verticalHost = &processor.get ("Second");
    w.view.horizontalHost = &processor.get ("Curve");
    mouse.down ({ 100.0f, 120.0f });
    // The grid runs from 20 to 220 px for two units, so 100 px is one unit; the 100 px rise sets
    // Second to its top of 100 and the 20 px step right moves Curve by 0.1.
    mouse.drag ({ 120.0f, 20.0f }); // up one unit (100 px), right 20 px (0.1 unit)
    EXPECT_NEAR (processor.plain ("Second"), 100.0f, 0.01f);
    EXPECT_NEAR (processor.plain ("Curve"), 0.1f, 1.0e-4f);
    mouse.up ({ 120.0f, 20.0f });
    // The press, the drag and the release make one gesture.
    EXPECT_EQ (gestures.began, 1);
    EXPECT_EQ (gestures.ended, 1);
}

TEST (WaveshaperWindow, ShapesAtTheirEdges)
{
    struct Case
    {
        int shape;
        float x, drive, y;
    };
    // Each row is a shape number, an input x, a drive and the output expected within 1e-5; most
    // sit at or beyond ±1 to fence clipping and end points, and shape 5 maps an input of 0 to -1.
    const Case cases[] = {
        { 0, 1.1f, 1.0f, 1.0f },
        { 0, -0.5f, 1.0f, -0.5f },
        { 1, 1.0f, 1.0f, 1.0f },
        { 5, 1.2f, 1.0f, 1.0f },
        { 5, 0.0f, 1.0f, -1.0f },
        { 6, -1.2f, 1.0f, -1.0f },
        { 8, 1.0f, 1.0f, 1.0f },
        { 4, 1.0f, 1.0f, 1.0f },
        { 2, 1.0f, 1.0f, 1.0f },
        { 10, -1.0f, 1.0f, -1.0f },
        { 3, 0.0f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (WaveshaperWindow::shapeValue (c.shape, c.x, c.drive), c.y, 1.0e-5f) << c.shape << " at " << c.x;
}

TEST (TimeStopXYControlView, ModeFollowsThePressAndTheLabelReadsTheTime)
{
    dktest::FrameworkTestProcessor processor;
    Hosted<TimeStopXYControlView> w (200, 100);
    ParameterAxis xAxis { 0.0f, 1.0f, "Curve" }, yAxis { 0.0f, 1.0f, "Time" };
    w.view.xAxis = &xAxis;
    w.view.yAxis = &yAxis;
    w.view.xHostParameter = &processor.get ("Curve");
    w.view.yHostParameter = &processor.get ("Time");
    w.view.modeHostParameter = &processor.get ("StopMode");
    w.view.state = &processor.frameworkState;
    dktest::GestureCounter gestures;
    w.view.gesture.listener = &gestures;

    dktest::MouseSim mouse (w.view);
    // A left press turns the stop mode on at once; at y = 0, the top, the label reads the longest
    // time, 2000 ms.
    mouse.down ({ 100.0f, 0.0f });
    EXPECT_FLOAT_EQ (processor.plain ("StopMode"), 1.0f);
    EXPECT_EQ (w.view.timeLabel.getText(), "2000ms");
    EXPECT_FALSE (w.view.curveBoxPath().isEmpty());
    mouse.drag ({ 100.0f, 100.0f });
    // The label is brought up to date only on a refresh, so the drag to the bottom shows 50 ms
    // after repaintIfNeeded.
    w.view.repaintIfNeeded();
    EXPECT_EQ (w.view.timeLabel.getText(), "50ms");

    mouse.up ({ 100.0f, 100.0f });
    // The release turns the mode off and moves the point back to its rest at the origin, while
    // Curve keeps the 0.5 from the press at x = 100 of 200.
    EXPECT_FLOAT_EQ (processor.plain ("StopMode"), 0.0f);
    EXPECT_EQ (w.view.getPosition(), juce::Point<float> (0.0f, 0.0f)) << "the point returns";
    EXPECT_NEAR (processor.plain ("Curve"), 0.5f, 1.0e-4f) << "the parameters keep their values";
    EXPECT_EQ (w.view.timeLabel.getText(), "");
    EXPECT_EQ (gestures.began, 1);
    EXPECT_EQ (gestures.ended, 1);

    processor.set ("StopMode", 0.5f);
    w.view.yPosition = 0.5f;
    // Half height lies midway between 50 and 2000 ms: (50 + 2000) / 2 = 1025.
    EXPECT_EQ (w.view.timeText(), "1025ms");
    EXPECT_TRUE (w.view.curveBoxPath().isEmpty()) << "the box needs the mode at exactly 1";

    mouse.down ({ 10.0f, 10.0f }, dktest::MouseSim::right());
    mouse.up ({ 10.0f, 10.0f });
    EXPECT_FLOAT_EQ (processor.plain ("StopMode"), 0.5f) << "a right press leaves the mode";
}

TEST (TimeStopXYControlView, CurveExponentsAndTheCentredIcon)
{
    // The exponent is 1 at the centre, 5 at the left end and 1 / 2.2 at the right end.
    EXPECT_FLOAT_EQ (TimeStopXYControlView::curveExponent (0.5f), 1.0f);
    EXPECT_FLOAT_EQ (TimeStopXYControlView::curveExponent (0.0f), 5.0f);
    EXPECT_NEAR (TimeStopXYControlView::curveExponent (1.0f), 1.0f / 2.2f, 1.0e-6f);

    const auto icon = TimeStopXYControlView::spiralIcon().getBounds();
    // The spiral must centre near x = 50 and stay within 100 px while being wider than 80 px.
    EXPECT_NEAR (icon.getCentreX(), 50.0f, 4.0f);
    EXPECT_GT (icon.getWidth(), 80.0f) << "an outer turn of radius about 48";
    EXPECT_LE (icon.getRight(), 100.0f);
}

TEST (GranulizerViews, PerspectiveAndGrainFades)
{
    using GranulizerPerspective::project;
    // At depth 1 the origin projects to the view's centre, (100, 50) on 200 × 100.
    EXPECT_EQ (project (0.0f, 0.0f, 1.0f, 200.0f, 100.0f), juce::Point<float> (100.0f, 50.0f));
    // Depth 0 and a NaN input both return (-1, -1), a point off the view.
    EXPECT_EQ (project (0.1f, 0.0f, 0.0f, 200.0f, 100.0f), juce::Point<float> (-1.0f, -1.0f));
    EXPECT_EQ (project (std::nanf (""), 0.0f, 1.0f, 200.0f, 100.0f), juce::Point<float> (-1.0f, -1.0f));
    EXPECT_EQ (GranulizerViewBackground::floorColour(), juce::Colour (0xff0083b1));

    GrainDisplay grain;
    grain.progress = 0.0f;
    // A new grain's fade factor is -1 and reaches 1 by the middle of its life.
    EXPECT_NEAR (GranulizerPerspective::fadeFactor (grain), -1.0f, 1.0e-6f) << "born invisible";
    grain.progress = 0.5f;
    EXPECT_NEAR (GranulizerPerspective::fadeFactor (grain), 1.0f, 1.0e-6f);

    // A grain with a colour index outside the list draws nothing and reads nothing.
    Hosted<GrainsComponent> w;
    grain.colourIndex = 9;
    w.view.grains.push_back (grain);
    dktest::render (w.view);
}

TEST (MultiCurvesComponent, AClickPausesAndASecondResumesFromTheSamePhase)
{
    Hosted<MultiCurvesComponent> w (140, 60);
    // The clock first runs 100 ms while the curves play.
    w.view.advance (100);
    dktest::MouseSim mouse (w.view);
    mouse.click ({ 10.0f, 10.0f });
    const auto y = w.view.curveY (1, 0, 10);
    w.view.advance (500);
    // While paused the 500 ms advance leaves the curve height unchanged.
    EXPECT_EQ (w.view.curveY (1, 0, 10), y);
    mouse.click ({ 10.0f, 10.0f });
    w.view.advance (16);
    // The paused 500 ms are not counted: 100 + 16 = 116.
    EXPECT_EQ (w.view.elapsed, 116);
}

TEST (FireflyWing, BrightnessFollowsTheLevel)
{
    EXPECT_FLOAT_EQ (FireflyWing::brightnessOf (0.0f), 1.0f);
    const auto pi = juce::MathConstants<float>::pi;
    // Brightness is 1 at level 0 and falls to a third at level π².
    EXPECT_NEAR (FireflyWing::brightnessOf (pi * pi), 1.0f / 3.0f, 1.0e-5f);
    FireflyWing upper (1), lower (2);
    upper.level = pi * pi;
    // At a third brightness the upper wing's green and blue, 184 and 248, become 61 and 82, with
    // alpha kept at 255.
    EXPECT_EQ (upper.colour(), juce::Colour ((juce::uint8) 0, (juce::uint8) (184 / 3), (juce::uint8) (248 / 3), (juce::uint8) 255));
    // The lower wing, built with 2, reads white at its untouched level.
    EXPECT_EQ (lower.colour(), juce::Colour (0xffffffff));
}
