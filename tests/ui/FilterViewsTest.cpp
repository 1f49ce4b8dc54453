// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the filter displays: responses and label texts, the note-scale drag mapping, handles grabbed and drawn, dimmed and empty states, and one undo step and gesture per drag.
#include "FrameworkViewsFixture.h"
#include "views/DoubleFilterView.h"
#include "views/FilterResponse.h"
#include "views/FilterView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Converts a magnitude to dB, passing hz as a fraction of FilterResponse::halfRate. A magnitude of
// 2 comes out as about 6.02 dB.
float levelAt (const BiquadCoefficients& c, float hz)
{
    return (float) (20.0 * std::log10 (FilterResponse::getBiquadMagnitude (c, hz / FilterResponse::halfRate)));
}
} // namespace

// The single-line text rounds the frequency to whole Hz and shows the resonance with two decimals.
// The two-line text keeps whole Hz but shows one decimal of dB.
TEST (FilterResponse, LabelTextsAndDisplayLimits)
{
    struct Case
    {
        float frequency, resonance;
        const char* single;
        const char* twoLines;
    };
    const Case cases[] = {
        { 1000.0f, 3.0f, "F: 1000Hz / Q: 3.00dB", "1000 Hz\n3.0 dB" },
        { 439.6f, -1.25f, "F: 440Hz / Q: -1.25dB", "440 Hz\n-1.2 dB" },
        { FilterResponse::highestFrequency, 24.0f, "F: 21940Hz / Q: 24.00dB", "21940 Hz\n24.0 dB" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (FilterResponse::singleLabelText (c.frequency, c.resonance), c.single);
        EXPECT_EQ (FilterResponse::doubleLabelText (c.frequency, c.resonance), c.twoLines);
    }

    // Frequencies are clamped to the range 12 to 22050 / 1.005. Both a value below 12 and a NaN
    // come back as the lower limit of 12.
    EXPECT_FLOAT_EQ (FilterResponse::limitFrequency (30000.0f), 22050.0f / 1.005f);
    EXPECT_FLOAT_EQ (FilterResponse::limitFrequency (3.0f), 12.0f);
    EXPECT_FLOAT_EQ (FilterResponse::limitFrequency (std::nanf ("")), 12.0f);
    // Resonance is clamped symmetrically to plus or minus 24 dB.
    EXPECT_FLOAT_EQ (FilterResponse::limitResonance (40.0f), 24.0f);
    EXPECT_FLOAT_EQ (FilterResponse::limitResonance (-40.0f), -24.0f);
}

TEST (FilterResponse, MeasuredMagnitudesOfTheDrawnDesigns)
{
    // A low-pass passes DC, peaks near its resonance at the cutoff and falls 12 dB an octave.
    const auto lp = FilterResponse::design (1000.0f, 6.0f, 0.0f, 0);
    EXPECT_NEAR (levelAt (lp, 12.0f), 0.0f, 0.05f);
    // At the cutoff the level is expected to be within half a dB of the 6 dB resonance.
    EXPECT_NEAR (levelAt (lp, 1000.0f), 6.0f, 0.5f);
    const auto lower = FilterResponse::design (200.0f, 0.0f, 0.0f, 0);
    // 2000 and 4000 Hz lie one and two octaves above a cutoff ten times lower, so their levels
    // should differ by about 12 dB, the slope of a second-order section.
    EXPECT_NEAR (levelAt (lower, 2000.0f) - levelAt (lower, 4000.0f), 12.0f, 1.0f);

    // A high-pass the other way round.
    const auto hp = FilterResponse::design (1000.0f, 0.0f, 0.0f, 1);
    // 50 Hz is more than four octaves below the 1000 Hz cutoff, so it must be down by more than 45
    // dB, while 15 kHz passes within 0.2 dB of unity.
    EXPECT_LT (levelAt (hp, 50.0f), -45.0f);
    EXPECT_NEAR (levelAt (hp, 15000.0f), 0.0f, 0.2f);
}

TEST (FilterResponse, NoteScaleMapsPositionsToFrequencies)
{
    // An axis from 20 to 20000 Hz spans a ratio of 1000, so frequency = 20 * 1000^position.
    const ParameterAxis axis { 20.0f, 20000.0f, "CutoffA" };
    struct Case
    {
        float position, hz;
    };
    // Equal steps of position are equal musical intervals: the middle is the geometric mean.
    const Case cases[] = { { 0.0f, 20.0f }, { 0.5f, 632.456f }, { 1.0f, 20000.0f } };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (FilterResponse::frequencyFromProportion (c.position, axis), c.hz, c.hz * 1.0e-3f);
        EXPECT_NEAR (FilterResponse::proportionFromFrequency (c.hz, axis), c.position, 1.0e-4f);
    }
}

namespace
{
// Wires a FilterView to CutoffA and ResA through its two axes, the matching host parameters and
// the framework state, then places it in a 330 by 100 host.
struct SingleFilter
{
    SingleFilter()
    {
        view.xAxis = &xAxis;
        view.yAxis = &yAxis;
        view.xHostParameter = &processor.get ("CutoffA");
        view.yHostParameter = &processor.get ("ResA");
        view.state = &processor.frameworkState;
        // Reads the host values into the view once the axes and parameters are set. The later undo
        // tests show these start at 1000 Hz and 3 dB.
        view.updateFromParameters();
        view.gesture.listener = &gestures;
        host.setSize (330, 100);
        host.addAndMakeVisible (view);
        // At 330 by 100, x 165 is the horizontal middle and each 25 pixels of height is a quarter
        // of the resonance range.
        view.setBounds (0, 0, 330, 100);
    }

    dktest::FrameworkTestProcessor processor;
    ParameterAxis xAxis { 20.0f, 20000.0f, "CutoffA" };
    ParameterAxis yAxis { -24.0f, 24.0f, "ResA" };
    LayoutMetricsHost host;
    FilterView view;
    dktest::GestureCounter gestures;
};
} // namespace

TEST (FilterView, DragsTheCutoffOnTheNoteScaleAndHoldsItAsOneUndoStep)
{
    SingleFilter f;
    dktest::MouseSim mouse (f.view);
    // The press alone already writes both values. x 165 of 330 is position 0.5, which gives
    // 632.456 Hz. y 25 is three quarters of the way up, so the resonance is -24 + 0.75 * 48 = 12
    // dB.
    mouse.down ({ 165.0f, 25.0f });
    EXPECT_NEAR (f.processor.plain ("CutoffA"), 632.456f, 1.0f) << "the middle is the geometric mean";
    EXPECT_NEAR (f.processor.plain ("ResA"), 12.0f, 0.01f);

    // The pointer leaves the view to the left and below it. Both values clamp to their axis minima
    // and keep them after release.
    mouse.dragTo ({ -50.0f, 150.0f });
    mouse.up ({ -50.0f, 150.0f });
    EXPECT_NEAR (f.processor.plain ("CutoffA"), 20.0f, 0.01f) << "pinned at the left edge";
    EXPECT_NEAR (f.processor.plain ("ResA"), -24.0f, 0.01f) << "and the bottom; no spring back";
    EXPECT_EQ (f.gestures.began, 1);
    EXPECT_EQ (f.gestures.ended, 1);

    // One undo takes back the whole drag, the press included, to the starting 1000 Hz and 3 dB.
    // That shows the press and the drag form a single step.
    f.processor.record();
    f.processor.frameworkUndo.undo();
    EXPECT_NEAR (f.processor.plain ("CutoffA"), 1000.0f, 0.01f);
    EXPECT_NEAR (f.processor.plain ("ResA"), 3.0f, 0.01f);
}

TEST (FilterView, RightButtonWritesNothing)
{
    SingleFilter f;
    dktest::MouseSim mouse (f.view);
    // A right-button press and drag must write neither parameter and begin no gesture.
    mouse.down ({ 10.0f, 10.0f }, dktest::MouseSim::right());
    mouse.drag ({ 300.0f, 90.0f });
    mouse.up ({ 300.0f, 90.0f });
    EXPECT_FLOAT_EQ (f.processor.plain ("CutoffA"), 1000.0f);
    EXPECT_EQ (f.gestures.began, 0);
}

TEST (FilterView, LabelAndCurveFollowTheParametersWithinTheDisplayLimits)
{
    SingleFilter f;
    EXPECT_EQ (f.view.valueLabel.getText(), "F: 1000Hz / Q: 3.00dB");

    f.processor.set ("CutoffA", 20000.0f);
    f.processor.set ("ResA", 24.0f);
    // The flag is set by hand before repaintIfNeeded, so the label and paths are rebuilt from the
    // new values.
    f.view.needsRepaint = true;
    f.view.repaintIfNeeded();
    // 20000 Hz is below the display's upper clamp of about 21940, so the label shows it unchanged.
    EXPECT_EQ (f.view.valueLabel.getText(), "F: 20000Hz / Q: 24.00dB");

    // The low-pass at 20 kHz is flat at the left: 0 dB lies at mid-height. Past the cutoff
    // the curve has no lower limit and runs below the bottom edge.
    const auto bounds = f.view.getResponsePath().getBounds();
    EXPECT_GT (bounds.getBottom(), 100.0f);
    EXPECT_NEAR (bounds.getX(), 0.0f, 0.01f);
    EXPECT_NEAR (bounds.getRight(), 330.0f, 0.01f);
    // At x 5 the flat part of the curve runs along y 50. A point two pixels below it is inside the
    // filled path, and two pixels above it is outside.
    EXPECT_TRUE (f.view.getResponsePath().contains (5.0f, 52.0f));
    EXPECT_FALSE (f.view.getResponsePath().contains (5.0f, 48.0f));
}

TEST (FilterView, ModulatedCurveOnlyWithDisplayValuesAndNotWhenDimmed)
{
    SingleFilter f;
    // Display values for the modulated curve: note 60 on the x axis and 12 dB of resonance.
    std::atomic<float> note { 60.0f }, resonance { 12.0f };
    f.view.repaintIfNeeded();
    // With neither display pointer set, repaintIfNeeded builds no modulated path.
    EXPECT_TRUE (f.view.getModulatedPath().isEmpty()) << "no display values attached";

    f.view.xDisplay = &note;
    f.view.yDisplay = &resonance;
    f.view.repaintIfNeeded();
    EXPECT_FALSE (f.view.getModulatedPath().isEmpty());

    f.view.dimmed = true;
    // Changing dimmed alone does not rebuild the paths, so the repaint flag is set by hand. The
    // dimmed view must drop the modulated curve.
    f.view.needsRepaint = true;
    f.view.repaintIfNeeded();
    EXPECT_TRUE (f.view.getModulatedPath().isEmpty());

    // Dimmed, the response fill is paler: compare the area under the curve.
    const auto dimmedImage = dktest::render (f.view, juce::Colours::black);
    f.view.dimmed = false;
    const auto normalImage = dktest::render (f.view, juce::Colours::black);
    // For the 1000 Hz cutoff, x 40 to 80 of 330 covers roughly 46 to 105 Hz, where the curve is
    // flat at mid-height. The 60 to 80 pixel band therefore lies inside the fill in both renders.
    const juce::Rectangle<int> below { 40, 60, 40, 20 };
    EXPECT_LT (dktest::averageColour (dimmedImage, below).getBrightness(), dktest::averageColour (normalImage, below).getBrightness());
}

TEST (FilterView, AZeroWidthViewBuildsOnlyItsFrame)
{
    SingleFilter f;
    f.view.setBounds (0, 0, 0, 50);
    // With zero width there is no horizontal span to sample, so the path built for 1000 Hz and 0
    // dB must have zero width.
    const auto p = f.view.createResponsePath (1000.0f, 0.0f);
    EXPECT_TRUE (p.getBounds().getWidth() == 0.0f);
}

namespace
{
struct TwoFilters
{
    // Each filter's tuple lists a frequency, a resonance, a null third entry and an optional
    // switch. withSwitches false passes null switches, which leaves both filters enabled.
    explicit TwoFilters (bool withSwitches = true)
        : a ("CutoffA", 20.0f, 20000.0f), ra ("ResA", -24.0f, 24.0f), b ("CutoffB", 20.0f, 20000.0f), rb ("ResB", -24.0f, 24.0f),
          sa ("SwitchA", 0.0f, 1.0f), sb ("SwitchB", 0.0f, 1.0f),
          view ({ &a, &ra, nullptr, withSwitches ? &sa : nullptr }, { &b, &rb, nullptr, withSwitches ? &sb : nullptr })
    {
        view.gesture.listener = &gestures;
        host.setSize (440, 200);
        host.addAndMakeVisible (view);
        // The view is attached before being sized, and the first refreshIfValuesChanged places the
        // handles at 440 by 200.
        view.attach (processor.frameworkState);
        view.setBounds (0, 0, 440, 200);
        view.refreshIfValuesChanged();
    }

    struct Slot : Parameter
    {
        // A Parameter over a test id and range, so the view can map the processor's values for
        // that id.
        Slot (const char* id, float low, float high) : Parameter (0, id, low, high, low, {}, 1.0f) {}
    };

    juce::Point<int> handleOf (int i) const
    {
        // Reads the view's atomic handle coordinates into a single integer point.
        return { view.filters[(size_t) i].handleX.load(), view.filters[(size_t) i].handleY.load() };
    }

    dktest::FrameworkTestProcessor processor;
    Slot a, ra, b, rb, sa, sb;
    LayoutMetricsHost host;
    DoubleFilterView view;
    dktest::GestureCounter gestures;
};
} // namespace

TEST (DoubleFilterView, HandlesSitAtTheirValuesAndLabelsReadThem)
{
    TwoFilters f;
    // x = ln (f / 12) / ln 2 * W / 11; y = H - (24 + r) * H / 48.
    EXPECT_EQ (f.handleOf (0), juce::Point<int> ((int) (std::log2 (1000.0f / 12.0f) * 40.0f), (int) (200.0f - 27.0f * 200.0f / 48.0f)));
    EXPECT_EQ (f.handleOf (1), juce::Point<int> ((int) (std::log2 (100.0f / 12.0f) * 40.0f), 100));
    EXPECT_EQ (f.view.filters[0].label.getText(), "1000 Hz\n3.0 dB");
    EXPECT_EQ (f.view.filters[1].label.getText(), "100 Hz\n0.0 dB");
}

TEST (DoubleFilterView, AChangedValueMovesItsHandleInTheRefreshAtTheSizeThen)
{
    TwoFilters f;
    const auto before = f.handleOf (0);
    f.view.setParameterValue ("CutoffA", 4000.0f);
    f.view.setParameterValue ("ResA", -12.0f);
    // setParameterValue only records the new values. The handle positions are left for the next
    // refresh to move.
    EXPECT_EQ (f.handleOf (0), before) << "the listener's thread leaves the handles alone";
    f.view.setBounds (0, 0, 880, 100);
    f.view.refreshIfValuesChanged();
    // The refresh uses the size at that moment, 880 by 100: 80 pixels per octave, and y = 100 -
    // (24 - 12) * 100 / 48 = 75.
    EXPECT_EQ (f.handleOf (0), juce::Point<int> ((int) (std::log2 (4000.0f / 12.0f) * 80.0f), (int) (100.0f - 12.0f * 100.0f / 48.0f)));
}

TEST (DoubleFilterView, APressGrabsTheNearerHandleAndTiesGoToB)
{
    TwoFilters f;
    const auto a = f.handleOf (0);
    const auto b = f.handleOf (1);
    EXPECT_EQ (f.view.filterNearest (a), 0);
    EXPECT_EQ (f.view.filterNearest (b), 1);
    // Equidistant from both handles.
    f.view.filters[0].handleX = 100;
    f.view.filters[0].handleY = 50;
    f.view.filters[1].handleX = 140;
    f.view.filters[1].handleY = 50;
    EXPECT_EQ (f.view.filterNearest ({ 120, 50 }), 1);

    // With B off, a press right on B's handle goes to A, 40 pixels away. With both off,
    // filterNearest returns -1.
    f.processor.set ("SwitchB", 0.0f);
    f.view.setParameterValue ("SwitchB", 0.0f);
    EXPECT_EQ (f.view.filterNearest ({ 140, 50 }), 0) << "only A is on";
    f.processor.set ("SwitchA", 0.0f);
    f.view.setParameterValue ("SwitchA", 0.0f);
    EXPECT_EQ (f.view.filterNearest ({ 140, 50 }), -1) << "none on: a click grabs nothing";
}

TEST (DoubleFilterView, DraggingAHandleToTheCornerWritesTheAxisMinimaAsOneUndoStep)
{
    TwoFilters f;
    dktest::MouseSim mouse (f.view);
    // The press starts exactly on B's handle, and the drag ends beyond the lower left corner of
    // the view.
    mouse.down (f.handleOf (1).toFloat());
    mouse.dragTo ({ -20.0f, 260.0f });
    mouse.up ({ -20.0f, 260.0f });
    EXPECT_NEAR (f.processor.plain ("CutoffB"), 20.0f, 0.01f);
    EXPECT_NEAR (f.processor.plain ("ResB"), -24.0f, 0.01f);
    EXPECT_FLOAT_EQ (f.processor.plain ("CutoffA"), 1000.0f) << "the other filter stays";
    EXPECT_EQ (f.gestures.began, 1);
    EXPECT_EQ (f.gestures.ended, 1);

    f.processor.record();
    f.processor.frameworkUndo.undo();
    // One undo restores B's starting 100 Hz and 0 dB, which shows the press and drag formed a
    // single step.
    EXPECT_NEAR (f.processor.plain ("CutoffB"), 100.0f, 0.01f);
    EXPECT_NEAR (f.processor.plain ("ResB"), 0.0f, 0.01f);
}

TEST (DoubleFilterView, RightPressMovesNothing)
{
    TwoFilters f;
    dktest::MouseSim mouse (f.view);
    mouse.down (f.handleOf (0).toFloat(), dktest::MouseSim::right());
    mouse.drag ({ 5.0f, 5.0f });
    mouse.up ({ 5.0f, 5.0f });
    // A right press never enters the dragging state, so nothing is written and no gesture begins.
    EXPECT_FALSE (f.view.dragging);
    EXPECT_FLOAT_EQ (f.processor.plain ("CutoffA"), 1000.0f);
    EXPECT_EQ (f.gestures.began, 0);
}

TEST (DoubleFilterView, BothFiltersOffGiveAFlatLineAtMidHeight)
{
    TwoFilters f;
    for (auto id : { "SwitchA", "SwitchB" })
    {
        f.processor.set (id, 0.0f);
        f.view.setParameterValue (id, 0.0f);
    }
    f.view.refreshIfValuesChanged();
    const auto bounds = f.view.getResponsePath().getBounds();
    // With both filters off, the response is the 0 dB line at half of the 200-pixel height, no
    // handles are drawn and the labels turn grey.
    EXPECT_NEAR (bounds.getY(), 100.0f, 0.01f);
    EXPECT_TRUE (f.view.filters[0].handlePath.isEmpty());
    EXPECT_TRUE (f.view.filters[1].handlePath.isEmpty());
    EXPECT_EQ (f.view.filters[0].label.findColour (juce::Label::textColourId), juce::Colour (0xff808080));
}

TEST (DoubleFilterView, OnlyTheHandleNearerTheMouseGrowsAndCrossingTheMidpointSwaps)
{
    TwoFilters f;
    dktest::MouseSim mouse (f.view);
    const auto a = f.handleOf (0).toFloat();
    const auto b = f.handleOf (1).toFloat();
    mouse.enter (a);
    mouse.move (a);
    // The refresh rebuilds the handle paths after the hover. The nearer handle is drawn 15 %
    // larger than the other.
    f.view.refreshIfValuesChanged();
    const auto sizeA = f.view.filters[0].handlePath.getBounds().getWidth();
    const auto sizeB = f.view.filters[1].handlePath.getBounds().getWidth();
    EXPECT_NEAR (sizeA / sizeB, 1.15f, 0.01f);

    // Moving onto B swaps which handle is nearer, which requests a repaint. A further one-pixel
    // move keeps B nearer and requests none.
    mouse.move (b);
    EXPECT_TRUE (f.view.needsRepaint.load());
    f.view.refreshIfValuesChanged();
    EXPECT_NEAR (f.view.filters[1].handlePath.getBounds().getWidth() / f.view.filters[0].handlePath.getBounds().getWidth(), 1.15f, 0.01f);
    mouse.move (b + juce::Point<float> (1.0f, 0.0f));
    EXPECT_FALSE (f.view.needsRepaint.load()) << "staying on one side repaints nothing";
}

TEST (DoubleFilterView, WithoutSwitchesBothFiltersAreOnAndLabelsSitInTheCorners)
{
    TwoFilters f (false);
    // Without switch parameters both filters stay enabled. B's label goes to the left corner (x
    // below 20) and A's to the right corner (right edge past 420 of 440).
    EXPECT_FALSE (f.view.hasSwitches());
    EXPECT_TRUE (f.view.filters[0].enabled.load());
    EXPECT_TRUE (f.view.filters[1].enabled.load());
    EXPECT_LT (f.view.filters[1].label.getX(), 20);
    EXPECT_GT (f.view.filters[0].label.getRight(), 420);
}
