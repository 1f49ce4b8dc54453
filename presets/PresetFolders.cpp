// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PresetFolders.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace
{
std::atomic<bool> createUserFolders { true };

/** True when the folder is there, or was created when creating is allowed. */
bool reach (const juce::File& folder)
{
    return createUserFolders ? ensureDirectoryExists (folder) : folder.exists();
}

/** The folder an environment variable names, or an empty file when it is unset or relative. */
juce::File folderFromEnvironment (const char* variable)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (variable, {}).trim();
    if (value.isEmpty() || ! juce::File::isAbsolutePath (value))
        return {};
    return juce::File (value);
}

/** Descends into each name in turn, creating missing levels; an empty file at the first failure. */
juce::File descend (juce::File folder, std::initializer_list<juce::String> names)
{
    for (const auto& name : names)
    {
        if (name.isEmpty())
            continue;
        folder = folder.getChildFile (name);
        if (! reach (folder))
            return {};
    }
    return folder;
}
} // namespace

bool ensureDirectoryExists (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return false;
    if (folder.exists())
        return true;
    return folder.createDirectory().wasOk();
}

void setUserFolderCreation (bool create)
{
    createUserFolders = create;
}

juce::File getUserFolder (const juce::String& subFolder)
{
    const auto requested = juce::SystemStats::getEnvironmentVariable (DK_USER_FOLDER_ENV, {}).trim();
    if (requested.isNotEmpty() && ! juce::File::isAbsolutePath (requested))
    {
        // A relative path would name another folder in each host's working directory, and the
        // documents folder is not the folder asked for: there is no user folder at all.
        static std::once_flag reported;
        std::call_once (reported, [&requested] {
            std::fprintf (stderr, "Dorvik Kalune: " DK_USER_FOLDER_ENV " \"%s\" is not an absolute path; no user presets are read or saved\n",
                          requested.toRawUTF8());
        });
        return {};
    }

    if (requested.isNotEmpty())
    {
        const juce::File overridden (requested);
        if (! reach (overridden))
            return {};
        return descend (overridden, { subFolder });
    }

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (documents.getFullPathName().isEmpty())
        return {};
    return descend (documents, { "Dorvik", "Dorvik Kalune", subFolder });
}

juce::File getFactoryFolder (const juce::String& subFolder)
{
    auto folder = folderFromEnvironment (DK_FACTORY_FOLDER_ENV);
    if (folder == juce::File())
        folder = juce::File ("/usr/share/dorvik/Dorvik Kalune");
    if (subFolder.isNotEmpty())
        folder = folder.getChildFile (subFolder);
    return folder.isDirectory() ? folder : juce::File();
}
