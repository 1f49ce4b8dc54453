// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The weights of the editor's typeface (the open Oswald family) carried in the program. */
enum class EmbeddedFontWeight
{
    light,
    regular,
    bold
};

/** The typeface of a weight, created once per process on first use (from any thread). */
juce::Typeface::Ptr getEmbeddedTypeface (EmbeddedFontWeight weight = EmbeddedFontWeight::light);

/** The shared light font at JUCE's default height. It is never scaled: copy it and set
    the height the layout needs. */
const juce::Font& getEmbeddedFont();

/** The shared font of a weight, at JUCE's default height. */
const juce::Font& getEmbeddedFont (EmbeddedFontWeight weight);
