// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Bounds on what one pack download may bring. */
struct PackLimits
{
    /** The downloaded archive itself: the transfer stops beyond it. */
    juce::int64 maxArchiveBytes = 64 * 1024 * 1024;
    /** One unpacked file. */
    juce::int64 maxEntryBytes = 16 * 1024 * 1024;
    /** All unpacked files together. */
    juce::int64 maxTotalBytes = 128 * 1024 * 1024;
    int maxEntries = 4096;
};

/** True for a file a pack may contain, named as it lies directly in the pack folder: a preset
    file with the given extension, "packInfo.plist" or "packImage.png". No folders, no paths. */
bool isExpectedPackEntryName (const juce::String& name, const juce::String& presetExtension);

/** Removes what an interrupted download or install left in workFolder: archives named
    "<pack>-download*.zip" and the "staging-*" and "previous-*" folders of installPackArchive,
    when last changed longer than minimumAge ago (longer than any download may run, so one
    under way in another instance keeps its files). Links are removed, never followed. */
void removeStaleWorkFiles (const juce::File& workFolder, juce::RelativeTime minimumAge);

/** Unpacks a downloaded pack archive into targetFolder, all or nothing.

    The archive is one a transfer bounded by limits.maxArchiveBytes wrote. Every entry is
    checked before anything is written: an expected name (see above), a regular file (no
    link, folder or device), within the entry limits, no two entries that differ only in
    case. The files are then written into a fresh staging folder inside workFolder, each checked
    against its announced size, and only when all of them are complete does the staging folder
    replace targetFolder (a previous copy of the pack is moved aside first and removed after).
    On any failure, or when shouldStop answers true, the staging folder is removed and
    targetFolder is left as it was. workFolder must lie on the same file system as
    targetFolder. */
juce::Result installPackArchive (const juce::File& archive, const juce::File& targetFolder,
                                 const juce::File& workFolder, const juce::String& presetExtension,
                                 const PackLimits& limits, const std::function<bool()>& shouldStop);
