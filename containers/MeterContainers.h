#pragma once

#include "containers/UIContainer.h"
#include "views/LEDView.h"
#include "views/PeakMeterView.h"

#include <atomic>
#include <vector>

/** A level meter of a display-only slot: copies changed levels on each tick and repaints
    only on a change (or on every tick while the view pulses). */
class PeakMeterContainer : public UIContainer
{
public:
    PeakMeterContainer (ParameterBase* slot, std::string caption);

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void setAccentColour (juce::Colour colour) override;
    void refresh() override;
    void resized() override;

    PeakMeterView view;
};

/** One or more LEDs of a display-only slot. Plain LEDs follow the values; decaying LEDs
    light on each new pulse and fade over three ticks. The kernel's array is only read: a
    pulse is a positive value that differs from the one seen on the last tick. */
class LEDContainer : public UIContainer
{
public:
    LEDContainer (ParameterBase* slot, std::string caption);

    /** Eight LEDs (the MIDI voices' activity). */
    void setLedCount();

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void setAccentColour (juce::Colour colour) override;
    void refresh() override;
    void resized() override;

    /** Brightness after one tick without a new pulse. */
    static float fadedLevel (float level) noexcept;

    LEDView view;

private:
    /** The display values of the last tick, one per LED. */
    std::vector<float> lastSeen;
};
