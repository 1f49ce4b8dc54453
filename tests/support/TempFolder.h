// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** A child path, for short test paths: folder / "a" / "b". */
inline juce::File operator/ (const juce::File& folder, const char* name)
{
    return folder.getChildFile (name);
}

/** A fresh folder under the system's temporary folder, deleted with everything in it. */
struct TempFolder
{
    TempFolder() : folder (juce::File::createTempFile ("dk-test"))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }

    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
};

/** Sets an environment variable for one scope and puts the old value back. */
struct ScopedEnv
{
    ScopedEnv (const char* variableName, const juce::String& value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
        {
            hadOld = true;
            oldValue = old;
        }
        ::setenv (name, value.toRawUTF8(), 1);
    }
    ~ScopedEnv()
    {
        if (hadOld)
            ::setenv (name, oldValue.toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    bool hadOld = false;
    juce::String oldValue;
};

/** A scratch home and product folder for one test: user presets under temp/user, and no
    factory folder, so nothing of the real home is read or written. */
struct ScratchProductFolders
{
    TempFolder temp;
    ScopedEnv home { "HOME", temp.folder.getFullPathName() };
    ScopedEnv userDir { "DORVIK_KALUNE_USER_DIR", (temp / "user").getFullPathName() };
    ScopedEnv factoryDir { "DORVIK_KALUNE_FACTORY_DIR", (temp / "no-factory").getFullPathName() };
};
