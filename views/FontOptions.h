// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The one place that bridges JUCE versions for font construction: JUCE 8 builds fonts
    from juce::FontOptions, which JUCE 7 lacks. Code elsewhere writes
    makeFont (FontOptions (typeface).withHeight (h)) and never names either form. */
#if JUCE_MAJOR_VERSION >= 8
using FontOptions = juce::FontOptions;

inline juce::Font makeFont (const FontOptions& options) { return juce::Font (options); }
#else
class FontOptions
{
public:
    FontOptions() = default;
    explicit FontOptions (juce::Typeface::Ptr face) : typeface (std::move (face)) {}

    FontOptions withHeight (float newHeight) const
    {
        auto copy = *this;
        copy.height = newHeight;
        return copy;
    }

    FontOptions withTypeface (juce::Typeface::Ptr face) const
    {
        auto copy = *this;
        copy.typeface = std::move (face);
        return copy;
    }

    juce::Typeface::Ptr getTypeface() const { return typeface; }
    float getHeight() const noexcept { return height; }

private:
    juce::Typeface::Ptr typeface;
    float height = 14.0f; // JUCE's default font height
};

inline juce::Font makeFont (const FontOptions& options)
{
    juce::Font font = options.getTypeface() != nullptr ? juce::Font (options.getTypeface()) : juce::Font();
    font.setHeight (options.getHeight());
    return font;
}
#endif
