// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** The presets --preset can load, as the project's preset library lists them for the
    plug-in: the factory presets built into this tree, then the user's presets, each group by
    category (a preset with several categories shows under each). */
namespace PresetListing
{
juce::String describe();
} // namespace PresetListing
