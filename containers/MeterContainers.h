// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/UIContainer.h"
#include "views/LEDView.h"
#include "views/PeakMeterView.h"

#include <atomic>
#include <vector>

/** The shared body of the containers that only show a display-only slot's values: the view
    fills the content area, takes the colour, and is refreshed on every tick. */
template <typename View>
class DisplayContainer : public UIContainer
{
public:
    DisplayContainer (ParameterBase* slot, std::string caption)
        : UIContainer (dynamic_cast<ParameterUI*> (slot), std::move (caption))
    {
        addAndMakeVisible (view);
        refreshesPeriodically = true;
    }

    /** Stored in the view; the next refresh or paint shows it. */
    void setAccentColour (juce::Colour colour) override
    {
        UIContainer::setAccentColour (colour);
        view.accentColour = colour;
    }

    void resized() override
    {
        UIContainer::resized();
        const auto area = getContentArea();
        view.setBounds ((int) area.getX(), (int) area.getY(), (int) area.getWidth(), (int) area.getHeight());
    }

    View view;
};

/** A level meter of a display-only slot: copies changed levels on each tick and repaints
    only on a change (or on every tick while the view pulses). */
class PeakMeterContainer : public DisplayContainer<PeakMeterView>
{
public:
    using DisplayContainer::DisplayContainer;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void refresh() override;
};

/** One or more LEDs of a display-only slot. Plain LEDs follow the values; decaying LEDs
    light on each new pulse and fade over three ticks. The kernel's array is only read: a
    pulse is a positive value that differs from the one seen on the last tick. */
class LEDContainer : public DisplayContainer<LEDView>
{
public:
    using DisplayContainer::DisplayContainer;

    /** Eight LEDs (the MIDI voices' activity). */
    void setLedCount();

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void refresh() override;

    /** Brightness after one tick without a new pulse. */
    static float fadedLevel (float level) noexcept;

private:
    /** The display values of the last tick, one per LED. */
    std::vector<float> lastSeen = std::vector<float> (1, 0.0f);
};
