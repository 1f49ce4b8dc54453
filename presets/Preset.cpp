// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/Preset.h"

#include "presets/PresetDirectory.h"

#include <algorithm>

// The tag list is reserved one larger than the given tags for the leading "ALL". The preset then
// adds itself to its directory's list, and the destructor takes it out again.
Preset::Preset (juce::String presetName, PresetDirectory* dir, const std::vector<juce::String>& tags,
                std::vector<juce::String> cats)
    : PresetObject (std::move (presetName)), directory (dir), categories (std::move (cats))
{
    // 0 marks a preset row; a directory sets 1.
    kind = 0;
    folderTags.reserve (tags.size() + 1);
    folderTags.push_back ("ALL");
    folderTags.insert (folderTags.end(), tags.begin(), tags.end());
    jassert (directory != nullptr);
    if (directory != nullptr)
        directory->presets.push_back (this);
}

// Delegates to the plain constructor, so the tags and directory entry are set up first; only the
// source and file are overridden.
Preset::Preset (juce::File presetFile, juce::String presetName, PresetDirectory* dir,
                const std::vector<juce::String>& tags, std::vector<juce::String> cats)
    : Preset (std::move (presetName), dir, tags, std::move (cats))
{
    source = PresetSource::FactoryFolder;
    file = std::move (presetFile);
}

Preset::~Preset()
{
    if (directory != nullptr)
    {
        auto& list = directory->presets;
        // Erase-remove takes out every pointer equal to this, not just the first.
        list.erase (std::remove (list.begin(), list.end(), this), list.end());
    }
}

void Preset::setFavourite (bool on)
{
    favourite = on;
    // Setting true appends the tag; setting false removes every "FAVOURITES" entry, while "ALL"
    // stays in place at the front.
    if (on)
        folderTags.push_back ("FAVOURITES");
    else
        folderTags.erase (std::remove (folderTags.begin(), folderTags.end(), juce::String ("FAVOURITES")),
                          folderTags.end());
}

Preset* makeUserPreset (juce::File file, juce::String name, PresetDirectory* directory,
                        std::vector<juce::String> categories)
{
    // Passing "USER" gives the tags "ALL", "USER"; the source, set to FactoryFolder by the file
    // constructor, is then replaced with User.
    auto* preset = new Preset (std::move (file), std::move (name), directory, { "USER" }, std::move (categories));
    preset->source = PresetSource::User;
    return preset;
}

bool comparePresets (const Preset* a, const Preset* b)
{
    // When both or neither are DefaultState, the names decide.
    const bool aDefault = a->source == PresetSource::DefaultState;
    const bool bDefault = b->source == PresetSource::DefaultState;
    if (aDefault != bDefault)
        return aDefault;
    // String::compare walks code points, so the order does not depend on the locale.
    return a->name.compare (b->name) < 0;
}
