// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <map>

/** A preset as read: the parameter state to apply and the extra values some products keep. */
struct PresetData
{
    PresetData() = default;
    PresetData (PresetData&&) = default;
    PresetData& operator= (PresetData&&) = default;
    PresetData (const PresetData& other) : state (other.state.createCopy()), extraValues (other.extraValues) {}
    PresetData& operator= (const PresetData& other)
    {
        state = other.state.createCopy();
        extraValues = other.extraValues;
        return *this;
    }

    juce::ValueTree state;
    std::map<juce::String, juce::String> extraValues;
};
