// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The folder the renderer writes its bus files in. A musician's folder also holds their own
    takes, often numbered like the bus files ("01-Verse.wav"), and anyone can edit a text file
    there, so a name alone proves nothing: the renderer removes only a file it can show it
    wrote itself, one that still is the very file (device, inode, size and modification time)
    its marker recorded right after writing it. */
namespace OutputFolder
{
/** The marker's name, beside the bus files. */
extern const char* const markerName;

/** The largest marker read; a run writes one short line per bus file. */
constexpr juce::int64 maxMarkerBytes = 64 * 1024;

/** True when both paths name one file, through links or not. */
bool isSameFile (const juce::File& a, const juce::File& b);

/** Whether the folder is there or could be made, and looks writable; creates nothing, so a
    run that stops on a later check leaves no trace. On failure, false with the reason. */
bool check (const juce::File& folder, juce::String& reason);

/** Creates the folder and its missing parents and proves that a file can be made in it (a
    read-only file system or a full disk shows only then). On failure, removes the folders it
    made and returns false with the reason. */
bool create (const juce::File& folder, juce::String& reason);

/** A bus file as written: its name in the folder and what identifies that very file. */
struct WrittenFile
{
    juce::String name;
    juce::int64 size = 0;
    juce::int64 modifiedNs = 0;
    juce::uint64 device = 0, inode = 0;

    bool operator== (const WrittenFile& other) const;
};

/** The file of that name in the folder as it is now; nothing unless it is a plain file (a
    link is not followed). */
std::optional<WrittenFile> identify (const juce::File& folder, const juce::String& name);

/** What the marker of an earlier run lists. */
struct Marker
{
    std::vector<WrittenFile> files;
    /** False when something other than a small regular file lies at the marker's path: it is
        neither read nor written over. */
    bool usable = true;
    /** Why it is not usable, in words. */
    juce::String problem;
};

/** Reads the marker without waiting on it (a FIFO there has no writer) and no more than
    maxMarkerBytes. A missing marker lists nothing. */
Marker readMarker (const juce::File& folder);

/** Files an earlier run wrote in the folder that this run does not write again: still the very
    files it wrote, and never the input. */
juce::Array<juce::File> leftFromEarlierRun (const juce::File& folder, const Marker& marker,
                                            const juce::StringArray& writtenNames, const juce::File& input);

/** Lists the bus files this run wrote, for the next run. */
bool writeMarker (const juce::File& folder, const std::vector<WrittenFile>& written);
} // namespace OutputFolder
