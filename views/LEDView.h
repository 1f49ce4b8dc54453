// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/UIView.h"

#include <atomic>
#include <vector>

/** A vertical column of round LEDs in the accent colour whose brightness follows values
    the engine writes for the editor. The owning container hands it the kernel's display
    array and updates levels on every editor tick; paint draws only levels. */
class LEDView : public UIView
{
public:
    LEDView() = default;

    /** The kernel's display array of the container's slot; not owned. */
    const std::atomic<float>* displayValues = nullptr;
    /** New values light an LED that then fades (the section title-bar LEDs). */
    bool decaying = false;
    /** Brightness per LED, 0..1. */
    std::vector<float> levels { 0.0f };
    /** Number of LEDs. */
    int count = 1;

    /** Sets the number of LEDs, keeping one level per LED. */
    void setCount (int newCount);

    void paint (juce::Graphics&) override;

    /** The circle of LED i in a view of that size, for n LEDs. */
    static juce::Rectangle<float> ledBounds (int index, int n, float width, float height) noexcept;
    /** The alpha byte of a level: 0.4 + 0.6 level, clamped to 0..1. */
    static juce::uint8 alphaForLevel (float level) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEDView)
};
