// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the meter and LED containers: repaints only on a change, LED fades, and LEDs that
// must never write into the kernel's display arrays (the audio thread owns them).
#include "ContainerFixture.h"

#include "containers/MeterContainers.h"
#include "core/kernel/DSPKernel.h"

class MeterContainers : public dktest::ContainerFixture
{
protected:
    // Hands out the kernel's display array for a named slot, the same atomics the meter and LED
    // views read, so a test can write levels the way the audio side would.
    std::atomic<float>* display (const std::string& id) { return processor.getKernel().getDisplayValues (slot (id)->index); }
};

TEST_F (MeterContainers, AMeterRepaintsOnlyWhenALevelOrItsChannelModeChanges)
{
    PeakMeterContainer meter (slot ("MidiMeter"), "meter");
    meter.attachToState (state());
    auto* values = display ("MidiMeter");
    // Attaching points the view straight at the kernel's array, with no copy between them.
    ASSERT_EQ (meter.view.displayValues, values);

    values[0] = 0.5f;
    meter.refresh();
    EXPECT_EQ (meter.view.levels[0], 0.5f);
    // Repaints are counted from here, so the checks below see only what later refreshes cause.
    const int count = meter.view.repaintCount;
    meter.refresh();
    EXPECT_EQ (meter.view.repaintCount, count) << "unchanged: no repaint";

    // Changing the channel mode while the level stays the same still counts as a change, but only
    // once.
    meter.view.stereo = true;
    meter.refresh();
    EXPECT_EQ (meter.view.repaintCount, count + 1) << "the channel mode changed";
    meter.refresh();
    EXPECT_EQ (meter.view.repaintCount, count + 1);
}

TEST_F (MeterContainers, ADecayingLedLightsOnEachNewPulseAndFadesWithoutWritingTheArray)
{
    LEDContainer led (slot ("MidiMeter"), "led");
    led.view.decaying = true;
    led.attachToState (state());
    auto* values = display ("MidiMeter");

    // One pulse of 1 is written once. Each refresh then fades it by more than the last (0.12, then
    // 0.36, then the remaining 0.52), while the array keeps its 1.
    values[0] = 1.0f;
    for (float level : { 1.0f, 0.88f, 0.52f, 0.0f })
    {
        led.refresh();
        EXPECT_NEAR (led.view.levels[0], level, 0.005f);
        EXPECT_EQ (values[0].load(), 1.0f) << "read only";
    }
    led.refresh();
    EXPECT_EQ (led.view.levels[0], 0.0f) << "the same value is no new pulse";

    // A different value counts as a new pulse and lights at its own level.
    values[0] = 0.5f;
    led.refresh();
    EXPECT_EQ (led.view.levels[0], 0.5f);
    led.refresh();
    EXPECT_EQ (led.view.levels[0], 0.0f) << "0.5 - (1.2 - 0.0625) x 0.6 is below 0";
}

TEST_F (MeterContainers, APlainLedFollowsTheValuesAndEightLedsReadEightValues)
{
    LEDContainer leds (slot ("MidiLEDs"), "LEDs");
    // With no argument, setLedCount gives eight LEDs, as the count check below shows.
    leds.setLedCount();
    leds.attachToState (state());
    auto* values = display ("MidiLEDs");
    for (int i = 0; i < 8; ++i)
        values[i] = 0.1f * (float) i;
    leds.refresh();
    ASSERT_EQ (leds.view.count, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (leds.view.levels[(size_t) i], 0.1f * (float) i);

    values[3] = 0.75f;
    leds.refresh();
    EXPECT_FLOAT_EQ (leds.view.levels[3], 0.75f) << "no decay in plain mode";
    leds.refresh();
    EXPECT_FLOAT_EQ (leds.view.levels[3], 0.75f);
}

TEST_F (MeterContainers, EightLedsOnASlotOfOneValueReadOnlyThatValue)
{
    LEDContainer led (slot ("MidiMeter"), "led");
    led.setLedCount();
    led.attachToState (state());
    display ("MidiMeter")[0] = 0.25f;
    led.refresh(); // must not read past the slot's one value
    EXPECT_FLOAT_EQ (led.view.levels[0], 0.25f);
    // The second LED stays dark because the slot holds only one value.
    EXPECT_EQ (led.view.levels[1], 0.0f);
}
