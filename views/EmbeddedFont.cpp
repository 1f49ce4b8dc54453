// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/EmbeddedFont.h"

#include "views/FontOptions.h"

#include <DorvikFonts.h>

namespace
{
// Hands the embedded bytes to JUCE's in-memory typeface loader; the size is a signed int from the
// data header and is cast to size_t.
juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

juce::Typeface::Ptr getEmbeddedTypeface (EmbeddedFontWeight weight)
{
    // Function-local statics: thread-safe one-time creation, kept until the module unloads.
    switch (weight)
    {
        case EmbeddedFontWeight::regular:
        {
            // Each case has its own static, so each weight's bytes are turned into a typeface at
            // most once, on the first request for that weight.
            static const auto face = makeTypeface (DorvikFonts::Oswald_400Regular_ttf, DorvikFonts::Oswald_400Regular_ttfSize);
            return face;
        }
        case EmbeddedFontWeight::bold:
        {
            static const auto face = makeTypeface (DorvikFonts::Oswald_700Bold_ttf, DorvikFonts::Oswald_700Bold_ttfSize);
            return face;
        }
        case EmbeddedFontWeight::light:
        // Any value other than regular or bold, including an out-of-range enum, gives the light
        // face.
        default:
        {
            static const auto face = makeTypeface (DorvikFonts::Oswald_300Light_ttf, DorvikFonts::Oswald_300Light_ttfSize);
            return face;
        }
    }
}

// Each weight's font is built once from the typeface above at FontOptions' default height; the
// reference stays valid for the life of the process.
const juce::Font& getEmbeddedFont (EmbeddedFontWeight weight)
{
    switch (weight)
    {
        case EmbeddedFontWeight::regular:
        {
            static const auto font = makeFont (FontOptions (getEmbeddedTypeface (weight)));
            return font;
        }
        case EmbeddedFontWeight::bold:
        {
            static const auto font = makeFont (FontOptions (getEmbeddedTypeface (weight)));
            return font;
        }
        case EmbeddedFontWeight::light:
        default:
        {
            static const auto font = makeFont (FontOptions (getEmbeddedTypeface (weight)));
            return font;
        }
    }
}

// Returns the same object as getEmbeddedFont (EmbeddedFontWeight::light), not a separate font.
const juce::Font& getEmbeddedFont()
{
    return getEmbeddedFont (EmbeddedFontWeight::light);
}
