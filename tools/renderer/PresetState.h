// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Loads a factory or user preset into a hosted plug-in by name, the way a host restores a
    session in which that preset was chosen: the preset is read with the project's own preset
    library into the plug-in's parameter state, and the state (named after the preset) goes in
    through the host-state interface, so the plug-in applies every value exactly and selects
    the preset by name.

    Only a VST3 is served: JUCE's LV2 host keeps the state in a Turtle document together with
    every control port's value, which would be restored over the preset's values. */
namespace PresetState
{
/** Looks the name up (ignoring case) in the factory presets built into this tree, then in
    the user's preset folders. On success, where describes what was loaded; otherwise error
    names the preset and lists the names there are. */
bool load (juce::AudioPluginInstance& plugin, const juce::String& name, juce::String& where, juce::String& error);
} // namespace PresetState
