// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** How much of a settings file in JUCE's binary form (PropertiesFile's storeAsBinary and
    storeAsCompressedBinary) reads back. JUCE's own reader takes whatever a file cut short
    still yields, the values before the cut and the beginning of the one it cuts, without a
    word that anything is missing; saving that over the file would make the loss final. */
namespace SettingsFileReading
{
struct Reading
{
    /** False when the file is not in the binary form (JUCE reads its XML form whole or not
        at all), is not a readable regular file, or is larger than any settings file. */
    bool binary = false;
    /** Every value the file says it holds was read in full, and nothing follows them. */
    bool whole = false;
    /** The values read in full, in the file's order. */
    juce::StringPairArray values;
};

Reading read (const juce::File& file);
} // namespace SettingsFileReading
