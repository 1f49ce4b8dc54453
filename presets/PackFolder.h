// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class PresetDirectory;
class PresetParser;

/** A folder's children (folders, or regular files: no FIFO or device), as
    juce::File::findChildFiles picks them, sorted by file name: directory listings come in no
    fixed order, and start-up must be repeatable. */
std::vector<juce::File> sortedChildren (const juce::File& folder, int whatToFind, const juce::String& pattern);

/** Pack pictures are a few hundred kilobytes at most; a larger one is not read. */
constexpr juce::int64 maxPackImageBytes = 8 * 1024 * 1024;

/** Reads a pack folder's "packInfo.plist" and "packImage.png", where present, into its
    directory. The picture replaces any held before, or is left out when too large. */
void readPackFolderExtras (PresetDirectory& directory, const juce::File& folder, PresetParser& parser);
