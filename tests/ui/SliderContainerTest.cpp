// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the slider and knob containers: a drag that must reach the host as one gesture
// and one undo step, display values handed over only when they change, an activity dot
// that fades without ever writing into the kernel's arrays, and the knob and bar layouts.
#include "ContainerFixture.h"

#include "containers/SliderContainer.h"
#include "core/kernel/DSPKernel.h"
#include "support/UiHarness.h"

#include <thread>

// Adds one helper to the shared fixture, so a test can write the kernel arrays that the containers
// only read, as the audio thread would.
class SliderContainers : public dktest::ContainerFixture
{
protected:
    // Returns the kernel's display-value array at the index of the slot with this id.
    std::atomic<float>* display (const std::string& id)
    {
        return processor.getKernel().getDisplayValues (slot (id)->index);
    }
};

TEST_F (SliderContainers, ADragIsOneGestureAndOneUndoStep)
{
    // The same drag runs on a bar and on a knob, and the streamed name tells which of the two
    // failed.
    for (bool knob : { false, true })
    {
        startClean();
        std::unique_ptr<SliderContainer> container;
        if (knob)
            container = std::make_unique<KnobContainer> (slot ("DryWet"), "dry/wet", std::vector<std::string> {});
        else
            container = std::make_unique<SliderContainer> (slot ("DryWet"), "dry/wet", std::vector<std::string> {});
        container->setSize (80, 200);
        container->attachToState (state());
        const auto before = plain ("DryWet");

        dktest::MouseSim mouse (container->slider);
        // Pressing at y 100 and dragging 60 pixels down must lower the value for both styles. The
        // down, drag and up must also reach the host as exactly one gesture.
        mouse.down ({ 30.0f, 100.0f });
        mouse.dragTo ({ 30.0f, 160.0f });
        mouse.up ({ 30.0f, 160.0f });

        const auto after = plain ("DryWet");
        EXPECT_LT (after, before) << (knob ? "knob" : "slider");
        EXPECT_TRUE (oneCompleteGesture ("DryWet")) << (knob ? "knob" : "slider");
        EXPECT_TRUE (leavesOneUndoStep ("DryWet", before, after)) << (knob ? "knob" : "slider");
    }
}

TEST_F (SliderContainers, AValueFromAnotherThreadReachesTheSlider)
{
    SliderContainer container (slot ("DryWet"), "dry/wet", {});
    container.setSize (80, 200);
    container.attachToState (state());

    // The set runs on a second thread and is joined before posted messages are delivered, so the
    // check sees what reached the slider through the message thread.
    std::thread automation ([&] { setPlain ("DryWet", 25.0f); });
    automation.join();
    dktest::deliverPostedMessages();
    EXPECT_NEAR (container.slider.getValue(), 25.0, 1e-3);
}

TEST_F (SliderContainers, HandsOverADisplayValueOnlyWhenItChanges)
{
    SliderContainer container (slot ("DryWet"), "dry/wet", {});
    container.setSize (80, 200);
    container.attachToState (state());
    // A slot with display values makes the container refresh on its own, while the slot without
    // them in the next test does not.
    EXPECT_TRUE (container.refreshesPeriodically) << "the slot has display values";

    auto* values = display ("DryWet");
    ASSERT_NE (values, nullptr);

    // The look's cached paths are dropped only for a new value.
    const auto marked = [&] { container.lookAndFeel.valuePath.addRectangle (0.0f, 0.0f, 1.0f, 1.0f); };
    // A first read of 0 matches the starting last value, so the marked path must survive this
    // refresh.
    values[0] = 0.0f;
    marked();
    container.refresh();
    EXPECT_FALSE (container.lookAndFeel.valuePath.isEmpty()) << "the first 0 equals the initial last value";

    values[0] = 0.3f;
    container.refresh();
    EXPECT_TRUE (container.lookAndFeel.valuePath.isEmpty());
    EXPECT_FLOAT_EQ (container.lookAndFeel.displayValue, 0.3f);

    marked();
    container.refresh();
    EXPECT_FALSE (container.lookAndFeel.valuePath.isEmpty()) << "an unchanged value changes nothing";
    EXPECT_FLOAT_EQ (values[0].load(), 0.3f) << "the kernel's array is only read";
}

TEST_F (SliderContainers, ASlotWithoutDisplayValuesDoesNotRefresh)
{
    // ModWheelAmount1 has no display values, so the knob is not refreshed periodically, and a
    // direct refresh must still return without reading anything.
    KnobContainer knob (slot ("ModWheelAmount1"), "amount", {});
    knob.attachToState (state());
    EXPECT_FALSE (knob.refreshesPeriodically);
    knob.refresh(); // no array: nothing to read
}

TEST_F (SliderContainers, TheActivityDotFadesOverSevenTicksAndNeverWritesTheKernelsArray)
{
    KnobContainer knob (slot ("DryWet"), "dry/wet", {});
    // This is set before attaching, and the assertion below checks that attaching took this slot's
    // array as the knob's activity source.
    knob.activityParameter = slot ("ModWheelFeedback");
    knob.setSize (80, 100);
    knob.attachToState (state());
    auto* activity = display ("ModWheelFeedback");
    ASSERT_EQ (knob.activityDisplay, activity);

    activity[0] = 1.0f;
    // After a pulse of 1, the level falls by about 0.04, 0.07, 0.11, 0.17, 0.22, 0.23 and 0.16
    // over the seven ticks that follow, and each level is checked within 0.006.
    const float expected[] = { 1.0f, 0.96f, 0.89f, 0.78f, 0.61f, 0.39f, 0.16f, 0.0f };
    for (float level : expected)
    {
        knob.refresh();
        EXPECT_NEAR (knob.activityLevel, level, 0.006f);
        EXPECT_EQ (activity[0].load(), 1.0f) << "read only: the audio thread owns the array";
    }

    // The same value is no new pulse; a different positive value is.
    knob.refresh();
    EXPECT_EQ (knob.activityLevel, 0.0f);
    // Writing 0 first lets the following 1 count as a new value, which relights the dot at full.
    activity[0] = 0.0f;
    knob.refresh();
    activity[0] = 1.0f;
    knob.refresh();
    EXPECT_EQ (knob.activityLevel, 1.0f);
    // 0.5 differs from the last 1, so it lights the dot at its own level rather than at full.
    activity[0] = 0.5f;
    knob.refresh();
    EXPECT_EQ (knob.activityLevel, 0.5f);
}

TEST_F (SliderContainers, TheActivityDotIsFaintAtRestAndFullWhenLit)
{
    KnobContainer knob (slot ("DryWet"), "", {});
    knob.activityParameter = slot ("ModWheelFeedback");
    knob.setSize (100, 120);
    dktest::HostedComponent hosted (knob);
    knob.resized();
    knob.attachToState (state());
    knob.slider.setVisible (false); // the dot alone

    const auto dotAlpha = [&] {
        const auto image = dktest::render (knob);
        int maxAlpha = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                maxAlpha = juce::jmax (maxAlpha, (int) image.getPixelAt (x, y).getAlpha());
        return maxAlpha;
    };
    knob.getTitleLabel().setVisible (false);
    // At rest the dot draws at about 102 of 255, roughly 40 percent, and after a pulse of 1 it
    // draws fully opaque, each within 12.
    EXPECT_NEAR (dotAlpha(), 102, 12);
    display ("ModWheelFeedback")[0] = 1.0f;
    knob.refresh();
    EXPECT_NEAR (dotAlpha(), 255, 12);
}

TEST_F (SliderContainers, KnobsFillTheirAreaBarsKeepThePaddingsNarrowBarsStayCentred)
{
    for (float height : { 295.0f, 590.0f, 708.0f })
    {
        KnobContainer knob (slot ("OutputGain"), "gain", {});
        SliderContainer bar (slot ("DryWet"), "dry/wet", {});
        for (SliderContainer* c : { (SliderContainer*) &knob, &bar })
            c->setSize (90, 160);
        dktest::HostedComponent hostKnob (knob, height), hostBar (bar, height);
        knob.resized();
        bar.resized();

        const auto t = knob.getTitleHeight();
        EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, (int) t, 90, (int) (160.0f - t)));

        const auto u = bar.getPadUnit();
        // The bar keeps two pad units on each side, above and below. With a title of 20 and a pad
        // unit of 5 it would sit at (5, 30) and be 80 wide and 120 high.
        const int w = (int) (90.0f - 2.0f * u);
        EXPECT_EQ (bar.slider.getBounds(), juce::Rectangle<int> ((90 - w) / 2, (int) (t + 2.0f * u), w,
                                                                 (int) ((float) (int) (160.0f - 4.0f * u) - t)));

        bar.narrow = true;
        bar.resized();
        // A narrow bar is the normal width less the title height plus 6, centred again, so with
        // those numbers it is 66 wide at x 12.
        const int narrowWidth = (int) ((float) w - t + 6.0f);
        EXPECT_EQ (bar.slider.getWidth(), narrowWidth);
        EXPECT_EQ (bar.slider.getX(), (90 - narrowWidth) / 2);
    }
}

TEST_F (SliderContainers, AnIdTheStateDoesNotHoldLeavesTheSliderUnbound)
{
    // The state holds no parameter for MidiMeter, so attaching leaves the slider without an
    // attachment.
    SliderContainer display (slot ("MidiMeter"), "meter", {});
    display.attachToState (state());
    EXPECT_EQ (display.attachment, nullptr);
}

TEST_F (SliderContainers, ColourAndDimmingReachTheLook)
{
    WaveformKnobContainer knob (slot ("MidiFilter"), "filter", "doublefilter");
    EXPECT_TRUE (knob.lookAndFeel.showsIcon);
    EXPECT_EQ (knob.lookAndFeel.iconName, "doublefilter");
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.lookAndFeel.parameter, slot ("MidiFilter"));

    knob.setAccentColour (juce::Colour (0xff54bd61));
    knob.setDimmed (true);
    EXPECT_EQ (knob.lookAndFeel.accentColour, juce::Colour (0xff54bd61));
    EXPECT_TRUE (knob.lookAndFeel.dimmed);
    EXPECT_TRUE (knob.dimmedChanged);
}
