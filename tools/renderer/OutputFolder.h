// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** The folder the renderer writes its bus files in. A musician's folder also holds their own
    takes, often numbered like the bus files ("01-Verse.wav"), so the renderer removes only
    files it wrote itself: those named in the marker file it leaves beside them. */
namespace OutputFolder
{
/** The marker's name: one bus file name a line, after a comment line. */
extern const char* const markerName;

/** True when both paths name one file, through links or not. */
bool isSameFile (const juce::File& a, const juce::File& b);

/** Creates the folder when missing and proves that a file can be made in it; on failure,
    false with the reason in words. */
bool prepare (const juce::File& folder, juce::String& reason);

/** Files an earlier run wrote in the folder (as its marker lists them) that this run does not
    write again: still there, plain files of the folder, and never the input. */
juce::Array<juce::File> leftFromEarlierRun (const juce::File& folder, const juce::StringArray& writtenNames,
                                            const juce::File& input);

/** Lists the bus files this run wrote, for the next run. */
bool writeMarker (const juce::File& folder, const juce::StringArray& writtenNames);
} // namespace OutputFolder
