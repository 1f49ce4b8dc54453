// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputFolder.h"

#include <sys/stat.h>

namespace
{
constexpr const char* markerHeading =
    "# Bus files dk-render wrote in this folder; a later run removes those it does not write again.";

/** A name the renderer could have written: a plain .wav file name, no folder part. */
bool isPlainWavName (const juce::String& name)
{
    return name.endsWithIgnoreCase (".wav") && ! name.containsAnyOf ("/\\") && name != "." && name != "..";
}

} // namespace

namespace OutputFolder
{
bool isSameFile (const juce::File& a, const juce::File& b)
{
    // Links and a folder reached by two paths name one file by two names.
    struct stat sa
    {
    }, sb {};
    if (stat (a.getFullPathName().toRawUTF8(), &sa) != 0 || stat (b.getFullPathName().toRawUTF8(), &sb) != 0)
        return a == b;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

const char* const markerName = ".dk-render-files";

bool prepare (const juce::File& folder, juce::String& reason)
{
    if (folder.existsAsFile())
    {
        reason = "a file, not a folder";
        return false;
    }
    if (! folder.isDirectory())
    {
        if (const auto created = folder.createDirectory(); created.failed())
        {
            reason = "the folder cannot be created (" + created.getErrorMessage() + ")";
            return false;
        }
    }
    // Permissions alone do not tell (a read-only file system, a full disk): make a file.
    const auto probe = folder.getNonexistentChildFile (".dk-render-write-check", {}, false);
    if (! probe.create().wasOk())
    {
        reason = "no file can be written in the folder (no permission, or a read-only file system)";
        return false;
    }
    probe.deleteFile();
    return true;
}

juce::Array<juce::File> leftFromEarlierRun (const juce::File& folder, const juce::StringArray& writtenNames,
                                            const juce::File& input)
{
    juce::Array<juce::File> files;
    juce::StringArray lines;
    folder.getChildFile (markerName).readLines (lines);
    for (const auto& line : lines)
    {
        const auto name = line.trim();
        if (name.startsWith ("#") || ! isPlainWavName (name) || writtenNames.contains (name))
            continue;
        const auto file = folder.getChildFile (name);
        if (file.existsAsFile() && ! file.isSymbolicLink() && file.getParentDirectory() == folder
            && ! isSameFile (file, input))
            files.addIfNotAlreadyThere (file);
    }
    return files;
}

bool writeMarker (const juce::File& folder, const juce::StringArray& writtenNames)
{
    return folder.getChildFile (markerName)
        .replaceWithText (juce::String (markerHeading) + "\n" + writtenNames.joinIntoString ("\n") + "\n");
}
} // namespace OutputFolder
