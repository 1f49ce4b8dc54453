// SPDX-License-Identifier: GPL-3.0-or-later
// Fences faults of the control editor: values typed in the wrong units, text that is not a
// number turned into 0, a typed 0 rate or a zero-width display range divided by, edits that
// merge into one undo step or open none, and panels placed outside the overlay's middle.
#include "core/params/PitchSlots.h"
#include "../support/UiHarness.h"

#include "core/params/Parameter.h"
#include "core/params/ParameterList.h"
#include "core/processor/PitchProcessor.h"
#include "editor/ControlEditorOverlay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Drives the control editor overlay against the real plug-in processor. The fixture shows one
// panel for a parameter, types text into its value editor and presses Return. It then flushes the
// state so the undo manager records the write. Tests cover units and the period display for rates,
// refusal of non-finite or divide-by-zero input, display ranges, defaults and units supplied by
// the item, one undo step per edit, and the centring of one or two panels in a 1000 by 400
// overlay. The third test uses the lighter harness processor with its own Pan and Gain parameters
// instead of the fixture.
struct PitchFixture
{
    PitchProcessor processor;
    ControlEditorOverlay overlay;

    PitchFixture()
    {
        // The overlay writes through the processor's undo manager, which the undo checks depend
        // on.
        overlay.setUndoManager (&processor.getUndoManager());
        overlay.setBounds (0, 0, 1000, 400);
    }

    Parameter& parameter (int index) { return *processor.getKernel().getParameterList()->getParameter (index); }
    juce::RangedAudioParameter& host (int index)
    {
        return *processor.getParameterState().getParameter (juce::String (parameter (index).id));
    }
    float plain (int index) { return processor.getParameterValue (index); }
    void set (int index, float plainValue)
    {
        auto& h = host (index);
        h.setValueNotifyingHost (h.convertTo0to1 (plainValue));
        // copyState flushes the write into the tree, where the undo manager records it as a step.
        processor.getParameterState().copyState();
    }

    ControlEditorParameter& open (int index)
    {
        // The same overlay is reused, so each call replaces the previous entries, and panel 0 is
        // the panel for the single entry.
        overlay.showEntries ({ { &host (index), ControlEditorItem ("T", &parameter (index)) } });
        return *overlay.controlEditorPanels[0];
    }

    /** Types text into the first panel and presses Return; true when it closed. */
    bool type (const juce::String& text)
    {
        auto& panel = *overlay.controlEditorPanels[0];
        panel.valueEditor.setText (text, juce::sendNotification);
        // onReturnKey is called directly, as a key press would call it.
        panel.valueEditor.onReturnKey();
        processor.getParameterState().copyState();
        // A refused entry leaves the overlay visible, so the return value tells acceptance from
        // refusal.
        return ! overlay.isVisible();
    }
};

constexpr int dryWet = PitchSlots::index (PitchSlot::DryWet), outputGain = PitchSlots::index (PitchSlot::OutputGain),
              voice1Pitch = PitchSlots::index (PitchSlot::Voice1Pitch), lfo1FreeRate = PitchSlots::index (PitchSlot::Lfo1FreeRate),
              quantizeSpeed = PitchSlots::index (PitchSlot::QuantizeSpeed);
} // namespace

TEST (ControlEditor, ShowsAndTakesValuesInTheirUnits)
{
    PitchFixture f;

    // A rate shows its period: 4 Hz is 250 ms, and 500 ms typed is 2 Hz.
    f.set (lfo1FreeRate, 4.0f);
    auto& panel = f.open (lfo1FreeRate);
    // The host keeps curved parameters on its own grid: near, not exact.
    EXPECT_NEAR (panel.valueEditor.getText().getFloatValue(), 250.0f, 1.0f);
    EXPECT_EQ (panel.unitLabel.getText(), "ms");
    // The rate is 1000 over the period in ms, so 500 ms typed gives 2 Hz and 125 ms gives 8 Hz.
    EXPECT_TRUE (f.type ("500"));
    EXPECT_NEAR (f.plain (lfo1FreeRate), 2.0f, 0.01f);
    f.open (lfo1FreeRate);
    EXPECT_TRUE (f.type ("125 ms")) << "the unit shown may be typed too";
    EXPECT_NEAR (f.plain (lfo1FreeRate), 8.0f, 0.05f);

    struct Case
    {
        int index;
        const char* unit;
        const char* typed;
        float expected;
    };
    // The last case types 99 dB and expects 20, so out-of-range input lands at 20 instead of being
    // refused.
    for (const auto& c : { Case { dryWet, "%", "42", 42.0f }, Case { outputGain, "dB", "-6", -6.0f },
                           Case { voice1Pitch, "", "7", 7.0f }, Case { quantizeSpeed, "ms", "80", 80.0f },
                           Case { outputGain, "dB", "99", 20.0f } })
    {
        auto& p = f.open (c.index);
        EXPECT_EQ (p.unitLabel.getText(), c.unit) << c.index;
        EXPECT_TRUE (f.type (c.typed)) << c.index;
        EXPECT_NEAR (f.plain (c.index), c.expected, 0.1f) << c.index << " typed " << c.typed;
    }

    // Units by type, including the ones this product's parameters do not use.
    const auto unitOf = [] (int type, int flags) {
        // Each call builds a throwaway parameter over 0 to 10 with the given range type. A second
        // parameter carries the flags, because getUnitText reads both the type and the flags.
        Parameter p (0, "P", ParameterRange (0.0f, 10.0f, type, {}), 1.0f, 1);
        if (flags != 0)
        {
            Parameter q (0, "Q", ParameterRange (0.0f, 10.0f, type, { flags }), 1.0f, 1);
            return ControlEditorParameter::getUnitText (q);
        }
        return ControlEditorParameter::getUnitText (p);
    };
    EXPECT_EQ (unitOf (9, 0), "st");
    EXPECT_EQ (unitOf (8, 0), "Hz");
    EXPECT_EQ (unitOf (7, 0x10), "Hz");
    EXPECT_EQ (unitOf (6, 0), juce::String::charToString ((juce::juce_wchar) 0x00b0));
    EXPECT_EQ (unitOf (2, 0), "");
}

TEST (ControlEditor, RefusesTextThatIsNoFiniteNumberAndKeepsThePanelOpen)
{
    PitchFixture f;
    f.set (outputGain, 3.0f);
    // Each string is not a number, has trailing junk, or parses to a non-finite value, as 1e400
    // does by overflowing float. None of them may close the panel or change the value.
    for (const char* text : { "abc", "", "  ", "3x", "nan", "inf", "1e400", "--2", "dB" })
    {
        f.open (outputGain);
        EXPECT_FALSE (f.type (text)) << "'" << text << "' closed the panel";
        EXPECT_EQ (f.plain (outputGain), 3.0f) << "'" << text << "' changed the value";
    }

    // A typed 0 for a rate shown as a period, and a zero-width display range, divide by 0.
    f.set (lfo1FreeRate, 4.0f);
    const float rate = f.plain (lfo1FreeRate);
    f.open (lfo1FreeRate);
    // A period of 0 would be an infinite rate, so it is refused and the rate stays as it was.
    EXPECT_FALSE (f.type ("0"));
    EXPECT_EQ (f.plain (lfo1FreeRate), rate);

    // This item has a zero-width display range from 5 to 5. The text shown must still be finite,
    // and a typed 5 is refused because mapping it back would divide by the zero width.
    f.overlay.showEntries ({ { &f.host (dryWet), ControlEditorItem ("T", &f.parameter (dryWet), 50.0f, "", 5.0f, 5.0f,
                                                                    nullptr, nullptr) } });
    const float before = f.plain (dryWet);
    EXPECT_TRUE (std::isfinite (f.overlay.controlEditorPanels[0]->valueEditor.getText().getFloatValue()));
    EXPECT_FALSE (f.type ("5"));
    EXPECT_EQ (f.plain (dryWet), before);
}

TEST (ControlEditor, DisplayRangesDefaultsAndOneUndoStepPerEdit)
{
    dktest::UiTestProcessor ui;
    ControlEditorOverlay overlay;
    overlay.setUndoManager (&ui.undoManager);
    overlay.setBounds (0, 0, 1000, 400);
    Parameter pan (1, "Pan", ParameterRange (-1.0f, 1.0f, 0, {}), 0.0f, 1);

    ui.parameter ("Pan").setValueNotifyingHost (ui.parameter ("Pan").convertTo0to1 (0.5f));
    ui.recordChanges();
    // The item's display range of 20 to 20000 and its unit replace the parameter's own. The text
    // shown is the value mapped onto that range.
    overlay.showEntries ({ { &ui.parameter ("Pan"), ControlEditorItem ("PAN", &pan, -0.5f, "Hz", 20.0f, 20000.0f, nullptr, nullptr) } });
    auto& panel = *overlay.controlEditorPanels[0];
    EXPECT_EQ (panel.valueEditor.getText(), "10010");
    EXPECT_EQ (panel.unitLabel.getText(), "Hz") << "the item's unit wins";
    EXPECT_EQ (panel.titleLabel.getText(), "PAN");

    // A new transaction here keeps the earlier 0.5 write as its own step, separate from the three
    // edits.
    ui.undoManager.beginNewTransaction();
    panel.valueEditor.setText ("20", juce::sendNotification);
    // OK commits just as Return does: 20, the bottom of the display range, writes 0 and the
    // overlay closes.
    panel.okButton.onClick();
    ui.recordChanges();
    EXPECT_EQ (ui.value ("Pan"), 0.0f);
    EXPECT_FALSE (overlay.isVisible());

    overlay.showEntries ({ { &ui.parameter ("Pan"), ControlEditorItem ("PAN", &pan, -0.5f, "", 0.0f, 1.0f, nullptr, nullptr) } });
    // panel still refers to the first panel, which showEntries has refilled.
    panel.defaultButton.onClick();
    ui.recordChanges();
    EXPECT_EQ (ui.value ("Pan"), -0.5f) << "the item's default, not the parameter's";

    // An item with no Parameter still writes the typed value to the host parameter unchanged.
    overlay.showEntries ({ { &ui.parameter ("Gain"), ControlEditorItem ("GAIN", nullptr) } });
    panel.valueEditor.setText ("-12", juce::sendNotification);
    panel.valueEditor.onReturnKey();
    ui.recordChanges();
    EXPECT_EQ (ui.value ("Gain"), -12.0f);

    // Three edits, three steps.
    ASSERT_TRUE (ui.undoManager.undo());
    ui.recordChanges();
    // The first undo takes back only the Gain edit and leaves Pan at its default.
    EXPECT_EQ (ui.value ("Gain"), 0.0f);
    EXPECT_EQ (ui.value ("Pan"), -0.5f);
    ASSERT_TRUE (ui.undoManager.undo());
    EXPECT_EQ (ui.value ("Pan"), 0.0f);
    ASSERT_TRUE (ui.undoManager.undo());
    EXPECT_EQ (ui.value ("Pan"), 0.5f);
}

TEST (ControlEditor, OverlayCentresOneOrTwoPanelsAndClosesOnAClickBeside)
{
    PitchFixture f;
    f.open (dryWet);
    // One panel is 200 by 120 and centred: (1000 - 200) / 2 = 400 and (400 - 120) / 2 = 140.
    EXPECT_EQ (f.overlay.contentArea, juce::Rectangle<int> (400, 140, 200, 120));
    EXPECT_EQ (f.overlay.controlEditorPanels[0]->getBounds(), juce::Rectangle<int> (400, 140, 200, 120));
    EXPECT_FALSE (f.overlay.controlEditorPanels[1]->isVisible());

    f.overlay.showEntries ({ { &f.host (dryWet), ControlEditorItem ("A", &f.parameter (dryWet)) },
                             { &f.host (outputGain), ControlEditorItem ("B", &f.parameter (outputGain)) } });
    // Two panels are 300 wide each, 600 in all, starting at (1000 - 600) / 2 = 200.
    EXPECT_EQ (f.overlay.contentArea, juce::Rectangle<int> (200, 140, 600, 120));
    EXPECT_EQ (f.overlay.controlEditorPanels[0]->getBounds(), juce::Rectangle<int> (200, 140, 300, 120));
    EXPECT_EQ (f.overlay.controlEditorPanels[1]->getBounds(), juce::Rectangle<int> (500, 140, 300, 120));
    EXPECT_TRUE (f.overlay.controlEditorPanels[1]->isVisible());

    f.open (outputGain);
    EXPECT_FALSE (f.overlay.controlEditorPanels[1]->isVisible()) << "one entry after two hides the second panel";

    // The fill stays inside the panel: the pages remain visible around it.
    const auto image = dktest::render (f.overlay, juce::Colours::black);
    // Outside the panel the overlay paints nothing over the black background.
    EXPECT_TRUE (dktest::pixelNear (image, 100, 50, juce::Colours::black, 2));
    EXPECT_TRUE (dktest::pixelNear (image, 402, 250, juce::Colour (0xff003d52), 3));

    const float before = f.plain (outputGain);
    // A click beside the panel closes the overlay without writing any value.
    dktest::MouseSim (f.overlay).click ({ 50.0f, 50.0f });
    EXPECT_FALSE (f.overlay.isVisible());
    EXPECT_EQ (f.plain (outputGain), before);
}
