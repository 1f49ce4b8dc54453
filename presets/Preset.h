// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "presets/PresetTypes.h"

#include <memory>
#include <vector>

class PresetDirectory;

/** A row of the preset browser: a preset or a directory. */
class PresetObject
{
public:
    explicit PresetObject (juce::String objectName) : name (std::move (objectName)) {}
    virtual ~PresetObject() = default;

    /** The shown name; presets and packs are upper case. */
    juce::String name;
    /** 0 for a preset, 1 for a directory. */
    int kind = 0;
    /** A preset's file or a pack's folder; empty for archive presets and fixed directories. */
    juce::File file;
};

/** One preset of the library. The preset manager owns it; its directory only lists it. */
class Preset : public PresetObject
{
public:
    /** A preset listed under "ALL" and the given tags; joins the directory's list, which must exist. */
    Preset (juce::String name, PresetDirectory* directory, const std::vector<juce::String>& folderTags,
            std::vector<juce::String> categories);
    /** The same, for a preset read from a file of a factory pack folder. */
    Preset (juce::File file, juce::String name, PresetDirectory* directory,
            const std::vector<juce::String>& folderTags, std::vector<juce::String> categories);
    /** Leaves the directory's list. */
    ~Preset() override;

    /** Marks or unmarks the preset as a favourite and keeps the "FAVOURITES" tag in step. */
    void setFavourite (bool on);

    PresetSource source = PresetSource::DefaultState;
    PresetDirectory* directory = nullptr;
    bool favourite = false;
    /** Names of the directories that show the preset; always begins with "ALL". */
    std::vector<juce::String> folderTags;
    /** Lower case. */
    std::vector<juce::String> categories;
    /** Entry index in the factory archive; -1 for every other source. */
    int archiveIndex = -1;

    JUCE_DECLARE_NON_COPYABLE (Preset)
};

/** A preset of the user preset folder, tagged "ALL" and "USER". */
Preset* makeUserPreset (juce::File file, juce::String name, PresetDirectory* directory,
                        std::vector<juce::String> categories);

/** The list order: the built-in preset first, then names by code point. */
bool comparePresets (const Preset* a, const Preset* b);

/** comparePresets on the list's owned entries. */
inline bool listOrder (const std::unique_ptr<Preset>& a, const std::unique_ptr<Preset>& b)
{
    return comparePresets (a.get(), b.get());
}
