// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the container base: display titles from ids, paddings and ticks from the layout
// metrics, right clicks on child controls that must open the control editor once for the
// container's parameter, and dimming that shows only on the editor's tick.
#include "ContainerFixture.h"

#include "containers/SliderContainer.h"
#include "support/UiHarness.h"

namespace
{
// Checks the behaviour shared by every container through a bare subclass whose state attachment
// does nothing, so only the base's own title, padding, tick and dimming code runs. Title and pad
// tests resize the container inside a hosted editor of a given height and compare the results with
// the layout metrics for that height. The tick test renders the container to an image and finds
// the accent pixels. The right-click tests use the processor fixture, so real parameter slots
// reach the recording delegate that stands in for the editor.
struct PlainContainer : public UIContainer
{
    using UIContainer::UIContainer;
    void attachToState (juce::AudioProcessorValueTreeState&) override {}
};
} // namespace

// A blank goes before each capital that follows another character, and the result is upper-cased.
// Digits and a leading lower-case letter add no blank, so "Voice1Fine" becomes "VOICE1 FINE" and
// every capital in a run such as "LEDs" is split off on its own.
TEST (ToDisplayTitle, BlanksBeforeInnerCapitalsThenUpperCase)
{
    const std::pair<const char*, const char*> cases[] = {
        { "DryWet", "DRY WET" },
        { "Voice1Fine", "VOICE1 FINE" },
        { "SequencerStep01Value", "SEQUENCER STEP01 VALUE" },
        { "MidiLEDs", "MIDI L E DS" },
        { "Key", "KEY" },
        { "lfo1Rate", "LFO1 RATE" },
        { "", "" },
        { "A", "A" },
    };
    for (auto [id, title] : cases)
        EXPECT_EQ (toDisplayTitle (id), title) << id;
}

TEST (UIContainer, PaddingsAndTitleFollowTheEditorsMetrics)
{
    PlainContainer container ("gain");
    EXPECT_EQ (container.getTitleLabel().getText(), "GAIN");

    container.setSize (100, 80);
    // Three editor heights show that the pads scale with that editor's metrics instead of holding
    // one fixed value.
    for (float height : { 295.0f, 590.0f, 708.0f })
    {
        dktest::HostedComponent hosted (container, height);
        // resized runs again inside each hosted editor, so the pads and the title height are
        // recomputed from that editor's metrics.
        container.resized();
        const auto m = dktest::metricsAtHeight (height);
        const auto u = m.padUnit();
        EXPECT_FLOAT_EQ (container.getLeftPadding(), u);
        EXPECT_FLOAT_EQ (container.getRightPadding(), u);
        EXPECT_FLOAT_EQ (container.getTopPadding(), 2.0f * u);
        EXPECT_FLOAT_EQ (container.getBottomPadding(), 2.0f * u);
        // The title takes 24 of the design's 360 units of height, scaled by the drawing scale, and
        // the label's height is that value truncated to int.
        EXPECT_NEAR (container.titleHeight, 24.0f / 360.0f * m.baseHeight * m.drawingScale(), 0.01f);
        EXPECT_EQ (container.getTitleLabel().getHeight(), (int) container.titleHeight);
    }

    container.hideTitle();
    container.setPaddings (false);
    container.resized();
    EXPECT_EQ (container.getTitleHeight(), 0.0f);
    // With the title hidden and the paddings off, the content area is the whole 100 by 80 bounds.
    EXPECT_EQ (container.getContentArea(), juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 80.0f));
    EXPECT_FALSE (container.getTitleLabel().isVisible());
}

TEST (UIContainer, WithoutAnEditorThePadsAreTheDesignsPads)
{
    PlainContainer container ("x");
    // Outside any editor the container falls back to the pad unit of the design metrics.
    const auto u = EditorLayoutMetrics::design().padUnit();
    EXPECT_FLOAT_EQ (container.getLeftPadding(), u);
    EXPECT_FLOAT_EQ (container.getTopPadding(), 2.0f * u);
}

TEST (UIContainer, TicksSitHalfWayDownBelowTheTitleOnBothEdges)
{
    PlainContainer container ("amount");
    container.setSize (120, 100);
    dktest::HostedComponent hosted (container);
    container.resized();
    // Both edge ticks are switched on and the title is hidden, so accent pixels from the title
    // cannot be mistaken for ticks.
    container.edgeTicks = { true, true };
    container.getTitleLabel().setVisible (false);

    const auto image = dktest::render (container);
    const auto accent = juce::Colour (UIContainer::defaultAccent);
    const auto near = [&] (juce::Colour c) { return dktest::coloursNear (c, accent, 40); };
    // Each half of the 120-wide render is searched on its own. The right half's bounds are
    // relative to x 60, which is why 60 is added below.
    const auto left = dktest::boundsOfPixels (image.getClippedImage ({ 0, 0, 60, 100 }), near);
    const auto right = dktest::boundsOfPixels (image.getClippedImage ({ 60, 0, 60, 100 }), near);
    ASSERT_FALSE (left.isEmpty());
    ASSERT_FALSE (right.isEmpty());

    const auto t = container.getTitleHeight();
    // The ticks are centred in the space under the title. For example, a title 20 high in the
    // 100-high box puts them at 20 + 40 = 60.
    const auto y = t + (100.0f - t) / 2.0f;
    EXPECT_NEAR (left.toFloat().getCentreY(), y, 1.5f);
    EXPECT_NEAR (right.toFloat().getCentreY(), y, 1.5f);
    EXPECT_EQ (left.getX(), 0);
    EXPECT_EQ (right.getRight() + 60, 120);
    // Each tick is about 0.8 of a pad unit wide, within 2.5 pixels.
    EXPECT_NEAR ((float) left.getWidth(), 0.8f * container.getPadUnit(), 2.5f);
}

TEST (UIContainer, DimmingShowsOnTheNextTickOnly)
{
    PlainContainer container ("x");
    const auto before = container.getTitleLabel().findColour (juce::Label::textColourId);
    // setDimmed only marks the change, and the title colour stays as it was. applyDimmedTitle
    // clears the mark and then sets white at alpha 0x66, or plain white once undimmed.
    container.setDimmed (true);
    EXPECT_TRUE (container.dimmedChanged);
    EXPECT_EQ (container.getTitleLabel().findColour (juce::Label::textColourId), before);
    container.applyDimmedTitle();
    EXPECT_FALSE (container.dimmedChanged);
    EXPECT_EQ (container.getTitleLabel().findColour (juce::Label::textColourId), juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    container.setDimmed (false);
    container.applyDimmedTitle();
    EXPECT_EQ (container.getTitleLabel().findColour (juce::Label::textColourId), juce::Colours::white);
}

using ContainerRightClick = dktest::ContainerFixture;

TEST_F (ContainerRightClick, OnAChildOpensTheControlEditorOnceForTheContainersParameter)
{
    SliderContainer container (slot ("DryWet"), "", {});
    container.setSize (60, 200);
    container.attachToState (state());
    dktest::RecordingDelegate delegate;
    container.delegate = &delegate;
    const auto before = plain ("DryWet");

    // As JUCE delivers a press on the slider: to the slider, then to the listeners.
    dktest::MouseSim onSlider (container.slider, { &container.childMouse });
    // A right press reaches the slider first and then childMouse, yet the editor must still open
    // only once.
    onSlider.click ({ 10.0f, 10.0f }, dktest::MouseSim::right());
    ASSERT_EQ (delegate.calls, 1);
    ASSERT_EQ (delegate.shown.size(), 1u);
    EXPECT_EQ (delegate.shown[0].title, "DRY WET") << "an empty caption titles from the id";
    EXPECT_EQ (delegate.shown[0].parameter, slot ("DryWet"));
    EXPECT_FALSE (delegate.shown[0].hasDisplayRange);
    EXPECT_EQ (plain ("DryWet"), before) << "the right press leaves the value alone";

    // A press on the container itself (listening to itself would report it twice).
    dktest::MouseSim onContainer (container, { &container.childMouse });
    onContainer.click ({ 2.0f, 2.0f }, dktest::MouseSim::right());
    EXPECT_EQ (delegate.calls, 2);

    // Left presses and presses without a delegate open nothing.
    onContainer.click ({ 2.0f, 2.0f });
    container.delegate = nullptr;
    // With the delegate cleared, a right press is ignored, so the count stays at the two earlier
    // calls.
    onContainer.click ({ 2.0f, 2.0f }, dktest::MouseSim::right());
    EXPECT_EQ (delegate.calls, 2);
}

TEST_F (ContainerRightClick, ADisplayOnlySlotOpensAnItemWithoutParameter)
{
    // The container is built with a caption, so its title comes from "meter" and not from the id.
    // The slot is display-only, so the item carries a null parameter.
    PlainContainer meter (slot ("MidiMeter"), "meter");
    dktest::RecordingDelegate delegate;
    meter.delegate = &delegate;
    dktest::MouseSim (meter).click ({ 1.0f, 1.0f }, dktest::MouseSim::right());
    ASSERT_EQ (delegate.shown.size(), 1u);
    EXPECT_EQ (delegate.shown[0].title, "METER");
    EXPECT_EQ (delegate.shown[0].parameter, nullptr);
}
