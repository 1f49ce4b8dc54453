// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** The one case mapping of preset, pack and category names.

    JUCE's toUpperCase asks the C library, whose answer depends on the locale the host set:
    under "C" an "ä" stays lower case, under a UTF-8 locale it becomes "Ä". Names compared or
    stored in one host would then not match in another, so names are mapped with a fixed table
    of Unicode's one-to-one case pairs instead (a character without such a pair, like "ß",
    stays as it is). */
namespace TextCase
{
juce::juce_wchar toUpper (juce::juce_wchar c) noexcept;
juce::juce_wchar toLower (juce::juce_wchar c) noexcept;

juce::String toUpper (const juce::String& text);
juce::String toLower (const juce::String& text);

/** True when both texts are equal once upper-cased with this mapping. */
bool equalIgnoringCase (const juce::String& a, const juce::String& b);
} // namespace TextCase
