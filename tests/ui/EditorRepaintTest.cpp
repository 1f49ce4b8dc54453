// SPDX-License-Identifier: GPL-3.0-or-later
// Fences an editor that costs while nothing moves: views repainted on every tick whether or
// not their values changed, an idle tick that allocates, a moving value that repaints more
// than its own view, and a hidden editor that goes on refreshing and repainting.
#include "core/params/PitchSlots.h"
#include "../support/UiHarness.h"

#include "containers/CurveSequencerContainer.h"
#include "containers/MeterContainers.h"
#include "core/params/ParameterList.h"
#include "core/processor/PitchProcessor.h"
#include "editor/Page.h"
#include "editor/PitchEditor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using S = PitchSlot;

/** Keeps every repaint the editor's tree asks for, in editor coordinates: a child's
    repaint reaches its top-level component through each visible parent, and a cached image
    there hears of it. Nothing is painted. */
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : owner (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back (owner.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& owner;
    std::vector<juce::Rectangle<int>> areas;
};

/** An editor at its opening size, shown in its own tree, with its repaints recorded. */
struct RecordedEditor
{
    explicit RecordedEditor (PitchProcessor& processor) : editor (std::make_unique<PitchEditor> (processor))
    {
        editor->setVisible (true);
        record();
    }

    ~RecordedEditor() { editor->setCachedComponentImage (nullptr); }

    /** Installing the recorder repaints the editor once: that is forgotten. */
    void record()
    {
        editor->setCachedComponentImage (recorder = new RepaintRecorder (*editor));
        recorder->areas.clear();
    }

    /** The whole editor as the screen shows it; the recording stops, as a cached image
        would paint in place of the editor. */
    juce::Image renderWhole()
    {
        editor->setCachedComponentImage (nullptr);
        recorder = nullptr;
        return dktest::render (*editor);
    }

    /** What the screen shows after painting only the areas asked for over before. */
    juce::Image repaintOver (const juce::Image& before, const std::vector<juce::Rectangle<int>>& areas)
    {
        editor->setCachedComponentImage (nullptr);
        recorder = nullptr;
        auto image = before.createCopy();
        juce::RectangleList<int> clip;
        for (const auto& area : areas)
            clip.add (area);
        juce::Graphics g (image);
        if (g.reduceClipRegion (clip))
            editor->paintEntireComponent (g, true);
        return image;
    }

    void showPage (const std::string& name)
    {
        auto& pages = editor->getDesign().pages;
        for (int i = 0; i < (int) pages.size(); ++i)
            if (pages[(size_t) i]->name == name)
                editor->pageSelected (i);
    }

    /** Ticks until a tick asks for nothing (what the first ticks bring in line), then
        forgets what was asked. */
    void settle()
    {
        for (int i = 0; i < 10; ++i)
        {
            recorder->areas.clear();
            editor->timerCallback();
            if (recorder->areas.empty())
                break;
        }
        recorder->areas.clear();
    }

    /** The component that holds the area most tightly, for a readable failure. */
    juce::String whoHolds (juce::Rectangle<int> area) const
    {
        juce::Component* holder = editor.get();
        for (bool deeper = true; deeper;)
        {
            deeper = false;
            for (auto* child : holder->getChildren())
                if (child->isVisible() && editor->getLocalArea (child, child->getLocalBounds()).contains (area))
                {
                    holder = child;
                    deeper = true;
                    break;
                }
        }
        return juce::String (typeid (*holder).name()) + " " + holder->getName() + " at " + area.toString();
    }

    juce::String describeAreas() const
    {
        juce::StringArray lines;
        for (const auto& area : recorder->areas)
            lines.addIfNotAlreadyThere (whoHolds (area));
        return lines.joinIntoString ("; ");
    }

    std::unique_ptr<PitchEditor> editor;
    RepaintRecorder* recorder = nullptr;
};

/** Switched on as a patch with its modulators moving has them. */
void switchOn (PitchProcessor& processor, std::initializer_list<S> slots)
{
    auto& state = processor.getParameterState();
    for (auto slot : slots)
        if (auto* parameter = state.getParameter (juce::String (processor.getKernel().getParameterList()->getSlot (PitchSlots::index (slot)).id)))
            parameter->setValueNotifyingHost (1.0f);
}

std::atomic<float>* displayOf (PitchProcessor& processor, S slot)
{
    return processor.getKernel().getDisplayValues (PitchSlots::index (slot));
}
} // namespace

TEST (EditorRepaint, AnIdleEditorAsksForNoRepaintAfterItsFirstTicksOnAnyPage)
{
    PitchProcessor processor;
    RecordedEditor recorded (processor);
    for (const auto* page : recorded.editor->getDesign().pages)
    {
        recorded.showPage (page->name);
        recorded.settle();
        for (int tick = 0; tick < 30; ++tick)
            recorded.editor->timerCallback();
        EXPECT_TRUE (recorded.recorder->areas.empty()) << page->name << ": " << recorded.describeAreas();
    }
}

TEST (EditorRepaint, AnIdleTickAllocatesNothing)
{
    PitchProcessor processor;
    RecordedEditor recorded (processor);
    recorded.settle();
    dktest::startCountingAllocations();
    for (int tick = 0; tick < 10; ++tick)
        recorded.editor->timerCallback();
    EXPECT_EQ (dktest::stopCountingAllocations(), 0);
}

TEST (EditorRepaint, AChangedDisplayValueRepaintsOnlyItsOwnView)
{
    struct Case
    {
        const char* page;
        S slot;
        std::vector<float> values;
        S view;
    };
    const Case cases[] = {
        { "MODULATION", S::Lfo1Meter, { 0.7f }, S::Lfo1Meter },
        { "MODULATION", S::EnvelopeMeter, { 0.4f }, S::EnvelopeMeter },
        { "VOICES", S::Voice2Meter, { 0.5f, 0.6f }, S::Voice2Meter },
        { "MIDI", S::MidiMeter, { 0.5f, 0.6f }, S::MidiMeter },
        // The step grid's play head: step 3 at a fifth of its length, playing 0.3.
        { "SEQUENCER", S::SequencerFeedback, { 3.2f, 0.3f }, S::SequencerStep01Value },
    };

    for (const auto& c : cases)
    {
        PitchProcessor processor;
        switchOn (processor, { S::Lfo1State, S::Lfo2State, S::EnvelopeState, S::SequencerState });
        RecordedEditor recorded (processor);
        recorded.showPage (c.page);
        recorded.settle();

        auto* display = displayOf (processor, c.slot);
        ASSERT_NE (display, nullptr);
        for (size_t i = 0; i < c.values.size(); ++i)
            display[i].store (c.values[i]);
        recorded.editor->timerCallback();

        auto* container = recorded.editor->getContainer (PitchSlots::index (c.view));
        ASSERT_NE (container, nullptr);
        const auto own = recorded.editor->getLocalArea (container, container->getLocalBounds());
        EXPECT_FALSE (recorded.recorder->areas.empty()) << c.page << " " << container->getName() << ": the change shows";
        for (const auto& area : recorded.recorder->areas)
            EXPECT_TRUE (own.contains (area)) << c.page << ": " << recorded.whoHolds (area) << " outside " << own.toString();

        // Seen once, the same value asks for nothing more.
        recorded.recorder->areas.clear();
        recorded.editor->timerCallback();
        EXPECT_TRUE (recorded.recorder->areas.empty()) << c.page << ": " << recorded.describeAreas();
    }
}

TEST (EditorRepaint, APlayHeadMovingWithinAStepRepaintsOnlyTheStripsItLeftAndEntered)
{
    PitchProcessor processor;
    switchOn (processor, { S::SequencerState });
    RecordedEditor recorded (processor);
    recorded.showPage ("SEQUENCER");
    recorded.settle();
    auto* grid = dynamic_cast<CurveSequencerContainer*> (recorded.editor->getContainer (PitchSlots::index (S::SequencerStep01Value)));
    ASSERT_NE (grid, nullptr);
    auto* display = displayOf (processor, S::SequencerFeedback);

    display[0].store (3.2f);
    display[1].store (0.3f);
    recorded.editor->timerCallback();
    const auto before = recorded.renderWhole();
    recorded.record();

    // A sixtieth of a second later, as the sequencer plays on.
    display[0].store (3.25f);
    display[1].store (0.35f);
    recorded.editor->timerCallback();

    auto& step = *grid->grid.steps[3];
    const auto stepArea = recorded.editor->getLocalArea (&step, step.getLocalBounds());
    ASSERT_FALSE (recorded.recorder->areas.empty());
    juce::Rectangle<int> repainted;
    for (const auto& area : recorded.recorder->areas)
    {
        EXPECT_TRUE (stepArea.contains (area)) << recorded.whoHolds (area) << " outside step 3 at " << stepArea.toString();
        repainted = repainted.getUnion (area);
    }
    const auto x = (float) stepArea.getX() + (float) step.getWidth() * 0.25f;
    EXPECT_TRUE (repainted.getX() <= (int) x - 2 && repainted.getRight() >= (int) x + 2) << "the new play head is drawn";
    EXPECT_LT (repainted.getWidth(), stepArea.getWidth() / 2) << "the rest of the step stays as it was";

    // The screen then shows what a repaint of the whole editor would, but for the few steps
    // by which the renderer blends antialiased edges at the border of a clipped area.
    const auto areas = recorded.recorder->areas;
    const auto partly = recorded.repaintOver (before, areas);
    const auto whole = recorded.renderWhole();
    int differing = 0;
    for (int y = 0; y < whole.getHeight(); ++y)
        for (int x = 0; x < whole.getWidth(); ++x)
            differing += dktest::coloursNear (partly.getPixelAt (x, y), whole.getPixelAt (x, y)) ? 0 : 1;
    EXPECT_EQ (differing, 0);
}

TEST (EditorRepaint, AHiddenEditorRefreshesNothingAndCatchesUpWhenShownAgain)
{
    PitchProcessor processor;
    RecordedEditor recorded (processor);
    recorded.showPage ("MODULATION");
    recorded.settle();
    auto* meter = dynamic_cast<PeakMeterContainer*> (recorded.editor->getContainer (PitchSlots::index (S::Lfo1Meter)));
    ASSERT_NE (meter, nullptr);
    const int repaintsBefore = meter->view.repaintCount;

    // A host hides the editor's window without closing it; the meter moves meanwhile.
    juce::Component hostWindow;
    hostWindow.addChildComponent (*recorded.editor);
    auto* display = displayOf (processor, S::Lfo1Meter);
    float latest = 0.0f;
    for (int tick = 1; tick <= 10; ++tick)
    {
        latest = 0.05f * (float) tick;
        display[0].store (latest);
        recorded.editor->timerCallback();
    }
    EXPECT_EQ (meter->view.repaintCount, repaintsBefore) << "a meter nobody sees is not redrawn";
    EXPECT_NE (meter->view.levels[0], latest);

    hostWindow.setVisible (true);
    recorded.recorder->areas.clear();
    recorded.editor->timerCallback();
    EXPECT_EQ (meter->view.levels[0], latest) << "shown again, the first tick shows the latest value";
    EXPECT_EQ (meter->view.repaintCount, repaintsBefore + 1);
    hostWindow.removeChildComponent (recorded.editor.get());
}

TEST (EditorRepaint, AnEditorNotYetShownTakesOneTickSoThatItOpensShowingItsValues)
{
    PitchProcessor processor;
    auto* display = displayOf (processor, S::Lfo1Meter);
    display[0].store (0.25f);
    processor.editorPageIndex = 3; // MODULATION
    PitchEditor editor (processor);
    auto* meter = dynamic_cast<PeakMeterContainer*> (editor.getContainer (PitchSlots::index (S::Lfo1Meter)));
    ASSERT_NE (meter, nullptr);

    editor.timerCallback();
    EXPECT_EQ (meter->view.levels[0], 0.25f);

    display[0].store (0.5f);
    editor.timerCallback();
    EXPECT_EQ (meter->view.levels[0], 0.25f) << "still hidden, it waits";
}
