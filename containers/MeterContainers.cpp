// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/MeterContainers.h"

#include "containers/ParameterBinding.h"
#include "core/params/Parameter.h"

#include <cmath>

void PeakMeterContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    // The count is zero without a parameter, so a view that has values but no count shows nothing.
    view.displayValues = findDisplayValues (state, parameter);
    view.displayValueCount = parameter != nullptr ? parameter->displayValueCount : 0;
}

void PeakMeterContainer::refresh()
{
    if (view.refreshFromDisplayValues())
        view.repaint();
}

//==============================================================================
void LEDContainer::setLedCount()
{
    view.setCount (8);
    // Clears every LED after the resize so no old brightness carries over.
    std::fill (view.levels.begin(), view.levels.end(), 0.0f);
    lastSeen.assign (8, 0.0f);
}

void LEDContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    view.displayValues = findDisplayValues (state, parameter);
}

float LEDContainer::fadedLevel (float level) noexcept
{
    // Each tick takes off more at low levels than at high ones: from 1 the steps are 0.88, then
    // about 0.52, then below zero, which clamps to 0, so a full pulse goes dark on the third tick.
    return juce::jmax (level - (1.2f - std::pow (level, 4.0f)) * 0.6f, 0.0f);
}

void LEDContainer::refresh()
{
    const auto* display = view.displayValues;
    if (display == nullptr)
        return;

    // Never more LEDs than the slot has values.
    const int available = parameter != nullptr ? parameter->displayValueCount : 0;
    // The smallest of the four counts bounds the loop; lastSeen starts with one entry, so only one
    // LED is read until setLedCount resizes it to eight.
    const int n = juce::jmin (view.count, (int) view.levels.size(), (int) lastSeen.size(), available);
    bool changed = false;
    for (int i = 0; i < n; ++i)
    {
        auto& level = view.levels[(size_t) i];
        const auto b = display[i].load (std::memory_order_relaxed);
        if (view.decaying)
        {
            // A value held unchanged across ticks is not a new pulse, so it fades instead of
            // staying lit.
            const bool pulse = b > 0.0f && b != lastSeen[(size_t) i];
            lastSeen[(size_t) i] = b;
            if (pulse)
                level = b;
            else if (level > 0.0f)
                level = fadedLevel (level);
            else
                continue;
            changed = true;
        }
        else if (level != b)
        {
            level = b;
            changed = true;
        }
    }
    if (changed)
        view.repaint();
}
