// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** True when a preset name, once trimmed, can be a file name inside the preset folder: not
    empty, no path separator, no leading dot or tilde, no control character, and short enough
    for the file system with the extension added. */
bool isSafePresetName (const juce::String& name, const juce::String& extension);

/** True when a name read from disk can be listed: it holds no control character, so it cannot
    break the line structure of the favourites text. */
bool isListableName (const juce::String& name);

/** The shown name of a preset file: the file name without its last extension, in upper case. */
juce::String presetNameFromFile (const juce::File& file);

/** True when the file lies directly inside the folder. */
bool isDirectChildOf (const juce::File& file, const juce::File& folder);

/** The regular file directly inside the folder whose name equals the given one without regard
    to case; the exact-case match wins. An empty file when there is none. */
juce::File findFileIgnoringCase (const juce::File& folder, const juce::String& fileName);

/** Writes the bytes to a hidden temporary file next to the target, flushes it to disk and
    only then renames it over the target. On any failure the target is untouched, the temporary
    file is removed and the result is false. */
bool writeFileAtomically (const juce::File& target, const void* data, size_t size);

/** Removes the temporary files that writeFileAtomically left in the folder for targets with the
    given extension when a write was cut short (a crash, a killed host). Only regular files of
    that naming, last written longer than minimumAge ago, so a write under way elsewhere keeps
    its file. */
void removeStaleTemporaries (const juce::File& folder, const juce::String& targetExtension, juce::RelativeTime minimumAge);
