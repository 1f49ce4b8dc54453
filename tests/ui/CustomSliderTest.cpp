// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the slider's mouse handling: a right press or right double click (with or without
// keys) that moves or resets the value, and left presses that stop behaving as juce::Slider's.
#include "support/UiHarness.h"
#include "views/CustomSlider.h"
#include "views/SliderLookAndFeel.h"

#include <gtest/gtest.h>

using namespace dktest;

namespace
{
// Counts only the start and end of drags. Value changes are ignored because the tests read the
// bound parameter instead of the slider.
struct DragCounter : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override { ++started; }
    void sliderDragEnded (juce::Slider*) override { ++ended; }
    int started = 0, ended = 0;
};

// A 200 px high vertical slider bound to the test processor's "Gain" through an attachment that
// records into the processor's undo manager, with a DragCounter listening for gesture callbacks.
struct BoundSlider
{
    BoundSlider()
    {
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setLookAndFeel (&laf);
        slider.setSize (40, 200);
        // Passing the undo manager turns each left drag into an undoable change, which
        // LeftDragChangesTheParameterAsOneUndoStep depends on.
        attachment = std::make_unique<juce::SliderParameterAttachment> (processor.parameter ("Gain"), slider, &processor.undoManager);
        slider.addListener (&drags);
    }
    // Undoes the constructor's bindings in reverse order (listener, attachment, look and feel), so
    // the slider points at none of them while the members are torn down.
    ~BoundSlider()
    {
        slider.removeListener (&drags);
        attachment.reset();
        slider.setLookAndFeel (nullptr);
    }

    UiTestProcessor processor;
    SliderLookAndFeel laf;
    CustomSlider slider;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    DragCounter drags;
};

// middle is the centre of the 40 x 200 slider. high is 70 px above it, so a drag from middle to
// high raises a LinearVertical slider.
const juce::Point<float> middle (20.0f, 100.0f), high (20.0f, 30.0f);
} // namespace

TEST (CustomSlider, RightPressesNeverTouchTheValue)
{
    // Each right press is tried bare and with shift, ctrl and alt, so no key can turn a right
    // press into a value change.
    const int keys[] = { 0, juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier };
    for (int key : keys)
    {
        // A fresh slider for each key makes the drag counts start at zero every time.
        BoundSlider s;
        MouseSim mouse (s.slider);
        s.processor.parameter ("Gain").setValueNotifyingHost (0.2f); // away from the double-click value
        const auto before = s.processor.value ("Gain");
        mouse.down (middle, MouseSim::with (MouseSim::right(), key));
        mouse.dragTo (high);
        mouse.up (high);
        mouse.doubleClick (high, MouseSim::with (MouseSim::right(), key));
        // Exact equality: a right press must write nothing at all, not even an equal value.
        EXPECT_EQ (s.processor.value ("Gain"), before) << "keys " << key;
        EXPECT_EQ (s.drags.started, 0);
        EXPECT_EQ (s.drags.ended, 0);
    }
}

TEST (CustomSlider, RightDragAfterALeftDragLeavesTheValue)
{
    BoundSlider s;
    MouseSim mouse (s.slider);
    mouse.down (middle);
    mouse.dragTo (high);
    mouse.up (high);
    const auto afterLeftDrag = s.processor.value ("Gain");
    ASSERT_EQ (s.drags.ended, 1);

    // The right drag goes all the way down to y 190. Any value it wrote would differ clearly from
    // afterLeftDrag.
    mouse.down (high, MouseSim::right());
    mouse.dragTo ({ 20.0f, 190.0f });
    mouse.up ({ 20.0f, 190.0f });
    EXPECT_EQ (s.processor.value ("Gain"), afterLeftDrag);
    EXPECT_EQ (s.drags.started, 1);
    EXPECT_EQ (s.drags.ended, 1) << "a gesture ended that never began";
}

TEST (CustomSlider, LeftDragChangesTheParameterAsOneUndoStep)
{
    BoundSlider s;
    MouseSim mouse (s.slider);
    // Starting a fresh transaction keeps the drag alone in one undo step, so one undo must bring
    // back the value from before it.
    s.processor.undoManager.beginNewTransaction();
    mouse.down (middle);
    mouse.dragTo (high);
    mouse.up (high);
    const auto dragged = s.processor.value ("Gain");
    EXPECT_GT (dragged, 0.0f);
    EXPECT_EQ (s.drags.started, 1);
    EXPECT_EQ (s.drags.ended, 1);

    s.processor.recordChanges();
    ASSERT_TRUE (s.processor.undoManager.canUndo());
    s.processor.undoManager.undo();
    s.processor.recordChanges();
    // 0 is the value the fresh processor gave "Gain" before the drag.
    EXPECT_NEAR (s.processor.value ("Gain"), 0.0f, 1.0e-4f);
}

TEST (CustomSlider, DoubleClickResetsToTheDefault)
{
    BoundSlider s;
    s.processor.parameter ("Gain").setValueNotifyingHost (0.2f);
    // The value must differ from the default 0 before the double click, or the reset could not be
    // seen.
    ASSERT_NE (s.slider.getValue(), 0.0);
    MouseSim mouse (s.slider);
    mouse.doubleClick (high);
    EXPECT_NEAR (s.processor.value ("Gain"), 0.0f, 1.0e-4f);
}

TEST (CustomSlider, LeftPressesBehaveAsJuceSliders)
{
    // The same events on both sliders give the same values, keys or not.
    const int keys[] = { 0, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::shiftModifier, juce::ModifierKeys::altModifier };
    for (int key : keys)
        for (auto target : { high, juce::Point<float> (20.0f, 170.0f) })
        {
            CustomSlider custom;
            juce::Slider plain;
            // The cast gives the initializer list a single element type, juce::Slider*.
            for (juce::Slider* s : { (juce::Slider*) &custom, &plain })
            {
                s->setSliderStyle (juce::Slider::LinearVertical);
                // Both sliders get the same range, start value and double-click return, so only
                // the class differs between them.
                s->setRange (-60.0, 12.0);
                s->setValue (-10.0);
                s->setDoubleClickReturnValue (true, 0.0);
                s->setSize (40, 200);
                MouseSim mouse (*s);
                mouse.down (middle, MouseSim::with (MouseSim::left(), key));
                mouse.dragTo (target);
                mouse.up (target);
            }
            // Exact equality: CustomSlider must pass left presses through to juce::Slider's
            // handling unchanged.
            EXPECT_EQ (custom.getValue(), plain.getValue()) << "keys " << key;
        }
}
