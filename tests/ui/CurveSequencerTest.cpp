// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the curve sequencer's editing: step drags that write the wrong value or ignore the grid snap, footer clicks that do not cycle the shape, footer drags that do not copy it, more or fewer than one gesture per press, and hidden labels, play positions or value handles drawn where they must not be.
#include "core/params/ParameterList.h"
#include "core/params/PitchSlots.h"
#include "core/processor/PitchProcessor.h"
#include "support/GestureCounter.h"
#include "support/UiHarness.h"
#include "views/CurveSequencerGrid.h"
#include "views/LayoutMetrics.h"

#include <gtest/gtest.h>

namespace
{
// Drives the curve sequencer grid over sixteen real step parameters with simulated mouse input,
// then reads the results back from the processor's state. The grid lies on top of the steps and
// turns presses into edits. Presses in the curve area set step values, while presses in the footer
// cycle or copy the shape. Each press is wrapped in one gesture, which the listener counts.
// Drawing is checked by rendering steps and footers to images, and the delegate log records which
// step values a refresh reports.
struct DelegateLog : CurveSequencerStepDelegate
{
    void stepValueChanged (int index, float value) override { calls.push_back ({ index, value }); }
    std::vector<std::pair<int, float>> calls;
};

/** The grid over 16 steps bound to the plug-in's step parameters, laid out as the
    sequencer container lays them out. */
struct Sequencer
{
    // Each of the 16 steps is 320 / 16 = 20 pixels wide.
    static constexpr int width = 320, height = 200;

    Sequencer()
    {
        auto& list = *processor.getKernel().getParameterList();
        for (int i = 0; i < 16; ++i)
        {
            auto* curve = list.getParameter (PitchSlots::stepCurve (i));
            auto* value = list.getParameter (PitchSlots::stepValue (i));
            // Each step is bound to its own value parameter and curve parameter from the plug-in's
            // list.
            steps.push_back (std::make_unique<CurveSequencerStep> (i, *value, curve));
            steps.back()->delegate = &log;
            grid.steps.push_back (steps.back().get());
        }
        host.setSize (width, height);
        for (auto& s : steps)
            host.addAndMakeVisible (*s);
        // The grid is added last, so it lies on top of the steps and receives the mouse.
        host.addAndMakeVisible (grid);
        grid.setBounds (0, 0, width, height);
        for (int i = 0; i < 16; ++i)
            steps[(size_t) i]->setBounds (i * width / 16, 0, width / 16, height);

        grid.state = &state();
        for (auto& s : steps)
            s->attachToState (state());
        // The gestures the grid opens and closes are counted here.
        grid.gesture.listener = &gestures;
    }

    juce::AudioProcessorValueTreeState& state() { return processor.getParameterState(); }
    float value (int step) { return state().getRawParameterValue (steps[(size_t) step]->valueAxis.parameterId)->load(); }
    int curve (int step) { return (int) state().getRawParameterValue (steps[(size_t) step]->curveAxis->parameterId)->load(); }

    /** A point over a step at value u of the curve area (u above 1 or below 0 leaves it). */
    juce::Point<float> at (int step, float u) const
    {
        // The curve area is stepScale of the height, with u = 1 at its top and u = 0 at its
        // bottom. For example, u = 0.3 sits 0.7 of that area down.
        const auto c = grid.stepScale * (float) height;
        return { ((float) step + 0.5f) * (float) width / 16.0f, (1.0f - u) * c };
    }

    // The point is four pixels above the bottom edge, inside the footer.
    juce::Point<float> footer (int step) const { return { ((float) step + 0.5f) * (float) width / 16.0f, (float) height - 4.0f }; }

    PitchProcessor processor;
    LayoutMetricsHost host;
    CurveSequencerGrid grid;
    std::vector<std::unique_ptr<CurveSequencerStep>> steps;
    dktest::GestureCounter gestures;
    DelegateLog log;
};
} // namespace

TEST (CurveSequencer, ADragWritesTheValueOfEveryStepItCrosses)
{
    Sequencer s;
    dktest::MouseSim mouse (s.grid);
    // The press alone already writes step 2.
    mouse.down (s.at (2, 0.3f));
    EXPECT_NEAR (s.value (2), 0.3f, 0.01f);
    mouse.drag (s.at (3, 0.8f));
    mouse.drag (s.at (4, 1.4f));  // above the curve area
    mouse.drag (s.at (5, -0.3f)); // below it, in the footer
    mouse.up (s.at (5, -0.3f));

    EXPECT_NEAR (s.value (3), 0.8f, 0.01f);
    // Points above or below the curve area clamp to 1 and 0.
    EXPECT_EQ (s.value (4), 1.0f);
    EXPECT_EQ (s.value (5), 0.0f);
    EXPECT_EQ (s.value (6), 0.5f) << "a step the drag never reached keeps its default";
    // The step's own cached value follows the write as well.
    EXPECT_NEAR (s.steps[3]->value.load(), 0.8f, 0.01f);
    // The whole drag across four steps counts as a single gesture.
    EXPECT_EQ (s.gestures.began, 1);
    EXPECT_EQ (s.gestures.ended, 1);
}

TEST (CurveSequencer, GridSnapTakesTheNearestLineAsShown)
{
    struct Case
    {
        const char* name;
        float scale, centre, dragTo, expected;
    };
    // The two middle cases show that 1/2 and 2/3 are both lines at scale 1. 0.55 is 0.05 from 1/2,
    // and 0.6 is about 0.067 from 2/3.
    const Case cases[] = {
        { "no snap keeps the value", 0.0f, 1.0f, 0.6f, 0.6f },
        { "0.6 snaps to 2/3", 1.0f, 1.0f, 0.6f, 0.6666667f },
        { "0.55 snaps to 1/2", 1.0f, 1.0f, 0.55f, 0.5f },
        { "zoomed: line 1 shows at 0.75", 2.0f, 0.5f, 0.8f, 0.75f },
    };
    for (const auto& c : cases)
    {
        Sequencer s;
        // Snap is switched on only in the cases that set a scale.
        s.grid.snapToGrid = c.scale > 0.0f;
        if (c.scale > 0.0f)
        {
            s.grid.setScale (c.scale);
            s.grid.setDisplayCentre (c.centre);
        }
        dktest::MouseSim mouse (s.grid);
        mouse.down (s.at (7, c.dragTo));
        mouse.up (s.at (7, c.dragTo));
        EXPECT_NEAR (s.value (7), c.expected, 0.005f) << c.name;
    }

    CurveSequencerGrid noLines;
    noLines.setGridLines ({});
    noLines.snapToGrid = true;
    // With no lines, dragValue returns 1 whatever the input.
    EXPECT_EQ (noLines.dragValue (0.2f), 1.0f) << "with no lines a snapped drag goes to the top";
}

TEST (CurveSequencer, AFooterClickCyclesTheShapeAndAFooterDragCopiesIt)
{
    Sequencer s;
    dktest::MouseSim mouse (s.grid);

    std::vector<int> seen;
    for (int i = 0; i < 5; ++i)
    {
        mouse.click (s.footer (9));
        seen.push_back (s.curve (9));
    }
    // Five clicks run through shapes 1 to 4 and wrap back to 0, with one gesture for each click.
    EXPECT_EQ (seen, (std::vector<int> { 1, 2, 3, 4, 0 }));
    EXPECT_EQ (s.gestures.began, 5);
    EXPECT_EQ (s.gestures.ended, 5);

    mouse.click (s.footer (3));
    mouse.click (s.footer (3)); // step 3 now has shape 2
    // Dragging from step 3 across the footers of steps 4 to 6 writes step 3's shape into each of
    // them.
    mouse.down (s.footer (3));
    for (int k = 4; k <= 6; ++k)
        mouse.drag (s.footer (k));
    mouse.up (s.footer (6));
    for (int k = 3; k <= 6; ++k)
        EXPECT_EQ (s.curve (k), 2) << "step " << k;
    EXPECT_EQ (s.curve (7), 0);
    EXPECT_EQ (s.steps[5]->footer.curve, 2) << "the footer shows the copied shape";
    EXPECT_EQ (s.value (4), 0.5f) << "a footer drag leaves the values alone";
    // There are eight gestures: five clicks on step 9, two clicks on step 3 and one for the whole
    // drag.
    EXPECT_EQ (s.gestures.began, 8);
    EXPECT_EQ (s.gestures.ended, 8);
}

TEST (CurveSequencer, RightClicksChangeNothingAndStartNoGesture)
{
    Sequencer s;
    dktest::MouseSim mouse (s.grid);
    // A right press, even one dragged across to step 2, starts no gesture and writes nothing.
    mouse.down (s.at (1, 0.9f), dktest::MouseSim::right());
    mouse.drag (s.at (2, 0.9f));
    mouse.up (s.at (2, 0.9f));
    mouse.click (s.footer (1), dktest::MouseSim::right());
    EXPECT_EQ (s.value (1), 0.5f);
    EXPECT_EQ (s.curve (1), 0);
    EXPECT_EQ (s.gestures.began, 0);
    EXPECT_EQ (s.gestures.ended, 0);
}

TEST (CurveSequencer, OneDragIsOneUndoStep)
{
    Sequencer s;
    dktest::MouseSim mouse (s.grid);
    mouse.down (s.at (0, 0.2f));
    mouse.drag (s.at (1, 0.9f));
    mouse.up (s.at (1, 0.9f));
    s.state().copyState(); // records the changes in the undo history

    // A single undo returns both steps to the default 0.5.
    s.processor.getUndoManager().undo();
    EXPECT_EQ (s.value (0), 0.5f);
    EXPECT_EQ (s.value (1), 0.5f);
}

TEST (CurveSequencer, AHostChangeIsStoredAndShownAtTheNextRefresh)
{
    Sequencer s;
    for (auto& step : s.steps)
        step->refresh();
    s.log.calls.clear();

    // This write comes from the host side and does not go through the grid.
    s.state().getParameter (s.steps[4]->valueAxis.parameterId)->setValueNotifyingHost (0.25f);
    s.state().getParameter (s.steps[4]->curveAxis->parameterId)->setValueNotifyingHost (0.75f); // 3 of 0..4
    EXPECT_EQ (s.steps[4]->value.load(), 0.25f);
    EXPECT_EQ (s.steps[4]->curve.load(), 3);
    EXPECT_EQ (s.steps[4]->footer.curve, 0) << "the footer follows on the message thread, at the refresh";
    EXPECT_TRUE (s.log.calls.empty());

    // refresh returns true once for the pending host change, updates the footer and reports the
    // value to the delegate. The next call finds the mark cleared.
    EXPECT_TRUE (s.steps[4]->refresh());
    EXPECT_EQ (s.steps[4]->footer.curve, 3);
    ASSERT_EQ (s.log.calls.size(), 1u);
    EXPECT_EQ (s.log.calls[0], (std::pair<int, float> (4, 0.25f)));
    EXPECT_FALSE (s.steps[4]->refresh()) << "the mark is consumed";
}

TEST (CurveSequencer, CurveEndsFollowTheShape)
{
    Sequencer s;
    auto& step = *s.steps[0];
    step.value = 0.2f;
    step.nextValue = 0.7f;
    struct Case
    {
        int shape;
        float start, end;
    };
    // With a value of 0.2 and a next value of 0.7: shape 0 is flat, 1 runs to the next value, 2
    // rises to 1, 3 falls from 1, 4 runs to the next value, and the unknown shape 7 stays flat.
    for (const auto& c : { Case { 0, 0.2f, 0.2f }, Case { 1, 0.2f, 0.7f }, Case { 2, 0.2f, 1.0f }, Case { 3, 1.0f, 0.2f },
                           Case { 4, 0.2f, 0.7f }, Case { 7, 0.2f, 0.2f } })
    {
        step.curve = c.shape;
        const auto [a, b] = step.getCurveEnds();
        EXPECT_EQ (a, c.start) << c.shape;
        EXPECT_EQ (b, c.end) << c.shape;
        const auto path = step.makeCurvePath (100.0f, 100.0f);
        // The path's top edge sits at the higher end. For shape 2 that is (1 - 1.0) * 100 = 0.
        EXPECT_NEAR (path.getBounds().getY(), (1.0f - juce::jmax (a, b)) * 100.0f, 0.01f) << c.shape;
    }

    // The smooth shape is an S: half way it is half way between the ends.
    step.curve = 4;
    const auto smoothPath = step.makeCurvePath (100.0f, 100.0f);
    juce::Path::Iterator it (smoothPath);
    bool foundMiddle = false;
    // At x 50 the S must be at y = (1 - (0.2 + 0.7) / 2) * 100 = 55.
    while (it.next())
        if (std::abs (it.x1 - 50.0f) < 0.01f)
            foundMiddle = std::abs (it.y1 - 55.0f) < 0.01f;
    EXPECT_TRUE (foundMiddle);
}

TEST (CurveSequencer, LabelsBelowTheCurveAreaAreHidden)
{
    Sequencer s;
    // At centre 1 and scale 0.5, lines below 0.5 drop under the curve area and their labels are
    // hidden. Four lines remain, and the first is labelled 1.
    s.grid.setDisplayCentre (1.0f);
    s.grid.setScale (0.5f); // lines below 0.5 fall below the curve area
    int visible = 0;
    for (size_t i = 0; i < s.grid.getGridLines().size(); ++i)
    {
        const auto* label = s.grid.getLabel (i);
        const auto shown = s.grid.getGridLines()[i].value >= 0.5f;
        EXPECT_EQ (label->isVisible(), shown) << label->getText();
        visible += label->isVisible() ? 1 : 0;
    }
    EXPECT_EQ (visible, 4);
    EXPECT_EQ (s.grid.getLabel (0)->getText(), "1");
}

TEST (CurveSequencer, ADimmedStepShowsNeitherValueHandleNorPlayPosition)
{
    Sequencer s;
    auto& step = *s.steps[0];
    // The grid is hidden so only the step draws.
    s.grid.setVisible (false);
    step.value = 0.5f;
    step.playhead = 0.25f;
    step.playValue = 0.9f;
    step.displayCentre = 0.0f;

    // Above the curve's line (1.5 strokes wide), inside the handle's dot (8 strokes wide).
    const auto aboveLine = (int) (0.5f * step.getCurveHeight() - 2.5f * getLineThickness (&step));
    auto handlePixel = [&] { return dktest::pixel (dktest::render (step, juce::Colours::black), 10, aboveLine); };
    // The playhead is sampled at x 5, at 0.95 of the curve height, where it draws while the step
    // is undimmed.
    auto playheadPixel = [&] { return dktest::pixel (dktest::render (step, juce::Colours::black), 5, (int) (0.95f * step.getCurveHeight())); };
    const auto playColour = juce::Colour (CurveSequencerStep::playheadColour);

    EXPECT_GT (handlePixel().getBrightness(), 0.6f) << "the handle, brightened";
    EXPECT_TRUE (dktest::coloursNear (playheadPixel(), playColour, 12));

    // Dimming removes both the handle's brightening and the playhead colour.
    step.dimmed = true;
    EXPECT_LT (handlePixel().getBrightness(), 0.2f);
    EXPECT_FALSE (dktest::coloursNear (playheadPixel(), playColour, 40));
}

TEST (CurveSequencerFooter, IconsAreCentredAndSizedByTheFooter)
{
    struct Case
    {
        float w, h, iconWidth;
    };
    // A 40 by 20 footer gets a 15-wide icon and a 20 by 20 footer a 10-wide icon, both centred
    // horizontally.
    for (const auto& c : { Case { 40, 20, 15 }, Case { 20, 20, 10 } })
        for (int shape = 0; shape <= 4; ++shape)
        {
            const auto bounds = CurveSequencerStepFooter::makeShapeIcon (shape, c.w, c.h).getBounds();
            // The ramps' end caps reach a fifth of the icon beyond each end.
            const auto caps = (shape == 1 || shape == 4) ? 2.0f * c.iconWidth / 5.0f : 0.0f;
            EXPECT_NEAR (bounds.getWidth(), c.iconWidth + caps, 0.05f) << shape << " in " << c.w << "x" << c.h;
            EXPECT_NEAR (bounds.getCentreX(), c.w / 2.0f, 0.05f) << shape;
        }

    // Shape 5 has no icon, so its path is empty.
    EXPECT_TRUE (CurveSequencerStepFooter::makeShapeIcon (5, 40, 20).isEmpty());

    // Rise and fall mirror each other; the smooth shape runs from lower left to upper right.
    auto firstPoint = [] (const juce::Path& p) { juce::Path::Iterator it (p); it.next(); return juce::Point<float> (it.x1, it.y1); };
    const auto smoothIcon = CurveSequencerStepFooter::makeShapeIcon (4, 40, 20);
    // The 15-wide icon centred in 40 starts at 20 - 7.5 = 12.5 and ends at 27.5.
    EXPECT_EQ (firstPoint (CurveSequencerStepFooter::makeShapeIcon (2, 40, 20)), juce::Point<float> (12.5f, 15.0f));
    EXPECT_EQ (firstPoint (CurveSequencerStepFooter::makeShapeIcon (3, 40, 20)), juce::Point<float> (12.5f, 5.0f));
    juce::Path::Iterator smooth (smoothIcon);
    juce::Point<float> last;
    while (smooth.next())
        if (smooth.elementType == juce::Path::Iterator::lineTo)
            last = { smooth.x1, smooth.y1 };
    EXPECT_EQ (last, juce::Point<float> (27.5f, 5.0f));
}

TEST (CurveSequencerFooter, DimmedFadesTheFillAndTheIcon)
{
    CurveSequencerStepFooter footer;
    footer.setSize (40, 20);
    footer.curve = 0;
    auto image = dktest::render (footer);
    // Undimmed, the footer fill at (20, 15) is the footer colour. Dimmed, it is that colour at
    // alpha 0x33.
    EXPECT_TRUE (dktest::pixelNear (image, 20, 15, footer.colour));
    footer.dimmed = true;
    image = dktest::render (footer);
    EXPECT_TRUE (dktest::pixelNear (image, 20, 15, footer.colour.withAlpha ((juce::uint8) 0x33), 10));
}

TEST (CurveSequencer, AFlashFadesOutOverItsLengthAndEnds)
{
    Sequencer s;
    auto& step = *s.steps[0];
    step.flashActive = true;
    step.flashLength = 4.0f;
    std::vector<float> levels;
    for (int i = 0; i < 7; ++i)
    {
        // With a length of 4, the level falls by 0.2 per call and reaches 0 on the fifth call. The
        // flash then switches off and resets its counter, and later calls keep the level at 0.
        step.advanceFlash();
        levels.push_back (step.flashLevel);
    }
    EXPECT_EQ (levels, (std::vector<float> { 0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f, 0.0f }));
    EXPECT_FALSE (step.flashActive);
    EXPECT_EQ (step.flashCounter, 0);
}
