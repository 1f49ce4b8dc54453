// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_data_structures/juce_data_structures.h>

class ParameterList;

/** What the preset manager needs of its owner (the processor). */
class PresetManagerDelegate
{
public:
    virtual ~PresetManagerDelegate() = default;

    /** Applies a loaded preset's parameter state. */
    virtual void applyPresetState (juce::ValueTree state) = 0;
    /** Persists the favourites text in the settings file. */
    virtual void storeFavourites (juce::String text) = 0;
    /** Reloads the favourites from the settings file into the manager. */
    virtual void restoreFavourites() = 0;
    virtual ParameterList* getParameterList() = 0;
    /** A deep copy of the current parameter state. */
    virtual juce::ValueTree copyCurrentState() = 0;
};
