// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PresetDirectory.h"
#include "presets/TextCase.h"

namespace
{
// Fixed types ignore the given name and return their constant; only Pack keeps it.
juce::String fixedName (DirectoryType type, juce::String name)
{
    switch (type)
    {
        case DirectoryType::All: return "ALL";
        case DirectoryType::User: return "USER";
        case DirectoryType::Favourites: return "FAVOURITES";
        case DirectoryType::Pack: break;
    }
    return name;
}
} // namespace

PresetDirectory::PresetDirectory (DirectoryType type, juce::String directoryName)
    : PresetObject (fixedName (type, std::move (directoryName)))
{
    // 1 marks a directory row in PresetObject::kind.
    kind = 1;
    packInfo.type = type;
}

// The name is the folder's file name in upper case, e.g. a folder "Bass" becomes "BASS".
PresetDirectory::PresetDirectory (juce::File folder)
    : PresetObject (TextCase::toUpper (folder.getFileName()))
{
    kind = 1;
    packInfo.type = DirectoryType::Pack;
    file = std::move (folder);
}

bool isFixedDirectoryName (const juce::String& name)
{
    // An empty name is enough here, since fixedName returns the constant for these three types.
    for (auto type : { DirectoryType::All, DirectoryType::User, DirectoryType::Favourites })
        if (name == fixedName (type, {}))
            return true;
    return false;
}

bool comparePresetDirectories (const PresetDirectory* a, const PresetDirectory* b)
{
    // Types compare by their enum's numeric value; within one type a maker's pack sorts first,
    // then names by code point.
    const auto typeA = (int) a->packInfo.type;
    const auto typeB = (int) b->packInfo.type;
    if (typeA != typeB)
        return typeA < typeB;
    if (a->packInfo.makerPack != b->packInfo.makerPack)
        return a->packInfo.makerPack;
    return a->name.compare (b->name) < 0;
}
