// SPDX-License-Identifier: GPL-3.0-or-later
// User presets (save, list, delete) and favourites.
#include "presets/CheckedXml.h"
#include "presets/PackFolder.h"
#include "presets/PresetFileNames.h"
#include "presets/PresetFolders.h"
#include "presets/PresetManager.h"
#include "presets/TextCase.h"

#include <algorithm>
#include <set>

namespace
{
/** A save that was cut short left its temporary file; one this old is no save under way. */
const juce::RelativeTime temporaryFileAge = juce::RelativeTime::minutes (1);

std::vector<juce::File> presetFilesIn (const juce::File& folder, const juce::String& extension)
{
    std::vector<juce::File> files;
    if (folder == juce::File() || ! folder.isDirectory())
        return files;
    for (const auto& f : sortedChildren (folder, juce::File::findFiles, "*." + extension))
    {
        if (! isListableName (f.getFileName()))
            continue;
        // Left out before it is read: it could hold up every instance's construction.
        if (f.getSize() > (juce::int64) PresetManager::maxUserPresetBytes)
        {
            juce::Logger::writeToLog ("Dorvik Kalune: user preset " + f.getFullPathName().quoted() + " skipped, "
                                      + juce::String (f.getSize()) + " bytes is more than any preset this plug-in saves");
            continue;
        }
        files.push_back (f);
    }
    return files;
}

/** The favourites text's line for a preset, without its line break. */
juce::String favouriteLine (const Preset& p)
{
    return p.directory->name + "/" + p.name;
}

/** The lines of a favourites text, split at line breaks only: names may hold any other
    character, double quotes included. Empty lines are left out. */
juce::StringArray favouriteLines (const juce::String& text)
{
    juce::StringArray lines;
    int start = 0;
    for (;;)
    {
        const auto end = text.indexOfChar (start, '\n');
        const auto line = text.substring (start, end < 0 ? text.length() : end);
        if (line.isNotEmpty())
            lines.add (line);
        if (end < 0)
            return lines;
        start = end + 1;
    }
}

/** How a preset is found again after the user presets were rebuilt. */
struct PresetIdentity
{
    bool wasUser = false;
    juce::File file;
    juce::String name;
};

PresetIdentity identify (const Preset* p)
{
    if (p == nullptr || p->source != PresetSource::User)
        return {};
    return { true, p->file, p->name };
}

/** A user entry of that name in the legacy folder whose file is gone. */
bool isGoneLegacyEntry (const Preset& p, const juce::String& name, const juce::File& legacy)
{
    return p.source == PresetSource::User && p.name == name && legacy != juce::File() && isDirectChildOf (p.file, legacy)
           && ! p.file.existsAsFile();
}
} // namespace

void PresetManager::scanUserPresets (bool readCategories)
{
    const juce::ScopedLock sl (presetLock);

    // The records of the current and the selected preset are about to be replaced.
    const auto current = identify (currentPreset);
    const auto selected = identify (selectedPreset);

    presets.erase (std::remove_if (presets.begin(), presets.end(), [] (const auto& p) { return p->source == PresetSource::User; }),
                   presets.end());

    const auto folder = getUserFolder ("Presets");
    if (folder != juce::File() && folder.isDirectory())
    {
        removeStaleTemporaries (folder, fileExtension, temporaryFileAge);
        std::set<juce::String> seen;
        for (const auto& file : presetFilesIn (folder, fileExtension))
        {
            const auto name = presetNameFromFile (file);
            seen.insert (name);
            addUserPreset (file, name, readCategories);
        }
        for (const auto& file : presetFilesIn (getUserFolder (""), fileExtension))
        {
            const auto name = presetNameFromFile (file);
            if (seen.count (name) == 0)
                addUserPreset (file, name, readCategories);
        }
        sortPresets();
    }

    const auto repoint = [this] (Preset*& pointer, const PresetIdentity& identity) {
        if (! identity.wasUser)
            return;
        pointer = nullptr;
        for (auto& p : presets)
            if (p->source == PresetSource::User && p->file == identity.file)
                pointer = p.get();
        if (pointer == nullptr)
            for (auto& p : presets)
                if (p->source == PresetSource::User && p->name == identity.name && p->file.existsAsFile())
                {
                    pointer = p.get();
                    break;
                }
    };
    repoint (currentPreset, current);
    repoint (selectedPreset, selected);

    if (delegate != nullptr)
        delegate->restoreFavourites();
    presetListChanged = true;
}

void PresetManager::addUserPreset (const juce::File& file, const juce::String& name, bool readCategories)
{
    const juce::ScopedLock sl (presetLock);
    std::vector<juce::String> categories;
    if (readCategories)
        categories = readPresetCategories (CheckedXml::loadDocument (file, {}, maxUserPresetBytes).get());
    presets.emplace_back (makeUserPreset (file, name, userDirectory, std::move (categories)));
}

bool PresetManager::userPresetExists (const juce::String& name)
{
    const juce::ScopedLock sl (presetLock);
    const auto shown = TextCase::toUpper (name.trim());
    return std::any_of (presets.begin(), presets.end(),
                        [&shown] (const auto& p) { return p->source == PresetSource::User && p->name == shown; });
}

juce::File PresetManager::getUserPresetFile (const juce::String& rawName)
{
    const juce::ScopedLock sl (presetLock);
    const auto name = rawName.trim();
    if (! isSafePresetName (name, fileExtension))
        return {};
    const auto folder = getUserFolder ("Presets");
    if (folder == juce::File() || ! folder.isDirectory())
        return {};

    const auto fileName = name + "." + fileExtension;
    // Linux tells "My Lead" from "MY LEAD"; the list does not, so neither does saving.
    auto file = findFileIgnoringCase (folder, fileName);
    if (file == juce::File())
        file = folder.getChildFile (fileName);
    if (! isDirectChildOf (file, folder) || file.isDirectory())
        return {};
    return file;
}

bool PresetManager::saveUserPreset (const juce::String& rawName, std::vector<juce::String> categories, bool overwriteExisting)
{
    const juce::ScopedLock sl (presetLock);
    const auto name = rawName.trim();
    if (delegate == nullptr || parser == nullptr || ! isSafePresetName (name, fileExtension))
        return false;
    if (! overwriteExisting && userPresetExists (name))
        return false;

    const auto file = getUserPresetFile (name);
    if (file == juce::File())
        return false;

    auto* list = delegate->getParameterList();
    const auto state = delegate->copyCurrentState();
    std::unique_ptr<juce::XmlElement> xml (parser->createPresetXml (state, list, std::move (categories)));
    if (xml == nullptr)
        return false;
    const auto bytes = writePresetBytes (*xml);
    // A file the loader would refuse (too large, say) is no saved preset: report the failure
    // and keep whatever the target held.
    if (bytes.getSize() > maxUserPresetBytes)
        return false;
    std::vector<juce::String> savedCategories;
    {
        const auto document = CheckedXml::makeDocument (bytes.toString());
        const auto root = document != nullptr ? document->getDocumentElement() : nullptr;
        if (root == nullptr || root->getFirstChildElement() == nullptr)
            return false;
        // What a rescan would read back from the file.
        savedCategories = readPresetCategories (document.get());
    }
    if (! writeFileAtomically (file, bytes.getData(), bytes.getSize()))
        return false;

    // Only now is the older copy redundant.
    deleteLegacyPresetFile (name);
    auto* saved = listSavedUserPreset (file, std::move (savedCategories));

    // The saved file holds exactly the current values: it is the current, unmodified preset.
    currentPreset = saved;
    selectedPreset = saved;
    presetModified = false;
    currentPresetChanged = true;
    return true;
}

template <typename Gone>
void PresetManager::unlistPresets (Gone&& gone)
{
    const auto goes = [&gone] (const std::unique_ptr<Preset>& p) { return gone (*p); };
    for (auto& p : presets)
        if (goes (p))
        {
            if (currentPreset == p.get())
                currentPreset = nullptr;
            if (selectedPreset == p.get())
                selectedPreset = nullptr;
        }
    presets.erase (std::remove_if (presets.begin(), presets.end(), goes), presets.end());
}

Preset* PresetManager::listSavedUserPreset (const juce::File& file, std::vector<juce::String> categories)
{
    const juce::ScopedLock sl (presetLock);
    // Only this preset's entry changes: reading every other user preset again would stall
    // the editor for each save in a large library, and their entries stay valid.
    const auto name = presetNameFromFile (file);
    const auto legacy = getUserFolder ("");
    Preset* saved = nullptr;
    for (auto& p : presets)
        if (p->source == PresetSource::User && p->file == file)
            saved = p.get();

    // A legacy copy of that name was listed in its place; its file is gone now.
    unlistPresets ([&] (const Preset& p) { return &p != saved && isGoneLegacyEntry (p, name, legacy); });

    if (saved != nullptr)
    {
        saved->categories = std::move (categories);
    }
    else
    {
        std::unique_ptr<Preset> added (makeUserPreset (file, name, userDirectory, std::move (categories)));
        saved = added.get();
        if (std::is_sorted (presets.begin(), presets.end(), listOrder))
        {
            presets.insert (std::upper_bound (presets.begin(), presets.end(), added, listOrder), std::move (added));
        }
        else
        {
            presets.push_back (std::move (added));
            sortPresets();
        }
    }

    // As after a rescan: the stored marks name the new entry too.
    if (delegate != nullptr)
        delegate->restoreFavourites();
    presetListChanged = true;
    return saved;
}

bool PresetManager::deleteUserPreset (Preset* preset)
{
    const juce::ScopedLock sl (presetLock);
    if (! isListed (preset) || preset->source != PresetSource::User)
        return false;

    const auto file = preset->file;
    const auto folder = getUserFolder ("Presets");
    const auto legacy = getUserFolder ("");
    const bool inside = (folder != juce::File() && isDirectChildOf (file, folder))
                        || (legacy != juce::File() && isDirectChildOf (file, legacy));
    if (! inside || ! file.existsAsFile() || ! file.deleteFile())
        return false;

    const auto name = preset->name;
    const auto line = favouriteLine (*preset);
    deleteLegacyPresetFile (name);

    // Only this preset's entry goes (with a legacy entry of its name, whose file went too):
    // the other entries stay valid and need not be read again.
    unlistPresets ([&] (const Preset& p) { return &p == preset || isGoneLegacyEntry (p, name, legacy); });
    presetListChanged = true;
    // Its mark goes with it, rather than being kept as a line for a preset listed elsewhere.
    storeFavouriteMarks (line);
    return true;
}

void PresetManager::deleteLegacyPresetFile (const juce::String& rawName)
{
    const juce::ScopedLock sl (presetLock);
    const auto name = rawName.trim();
    if (! isSafePresetName (name, fileExtension))
        return;
    const auto legacy = getUserFolder ("");
    if (legacy == juce::File())
        return;
    const auto file = findFileIgnoringCase (legacy, name + "." + fileExtension);
    if (file != juce::File() && isDirectChildOf (file, legacy) && file.existsAsFile())
        file.deleteFile();
}

void PresetManager::saveFavourites()
{
    storeFavouriteMarks ({});
}

void PresetManager::storeFavouriteMarks (const juce::String& forgottenLine)
{
    const juce::ScopedLock sl (presetLock);

    // What this instance changed since it last read or wrote the stored list. Other instances
    // store into the same place, so their marks are read back first and these changes are
    // applied on top: no instance wipes another's marks.
    std::vector<std::pair<Preset*, bool>> changes;
    for (auto& p : presets)
        if (p->directory != nullptr && p->favourite != storedFavourites.contains (favouriteLine (*p)))
            changes.emplace_back (p.get(), p->favourite);

    // An empty stored text is not handed over and leaves the marks as they are.
    if (delegate != nullptr)
        delegate->restoreFavourites();

    for (const auto& [preset, on] : changes)
        if (preset->favourite != on)
            preset->setFavourite (on);

    // Lines naming no listed preset are kept as they were: another instance may list presets
    // this one does not (a pack it just downloaded), and a line this one cannot read is no
    // reason to lose it.
    juce::StringArray listed;
    juce::String text;
    for (auto& p : presets)
    {
        if (p->directory == nullptr)
            continue;
        const auto line = favouriteLine (*p);
        listed.add (line);
        if (p->favourite)
            text << line << "\n";
    }
    for (const auto& line : storedFavourites)
        if (! listed.contains (line) && line != forgottenLine)
            text << line << "\n";

    storedFavourites = favouriteLines (text);
    if (delegate != nullptr)
        delegate->storeFavourites (text);
}

void PresetManager::loadFavourites (const juce::String& text)
{
    const juce::ScopedLock sl (presetLock);
    storedFavourites = favouriteLines (text);

    std::vector<std::pair<juce::String, juce::String>> pairs;
    for (const auto& line : storedFavourites)
    {
        // Exactly two parts; neither a directory nor a listed name holds a "/".
        const auto slash = line.indexOfChar ('/');
        if (slash >= 0 && line.indexOfChar (slash + 1, '/') < 0)
            pairs.emplace_back (line.substring (0, slash), line.substring (slash + 1));
    }

    for (auto& p : presets)
    {
        p->setFavourite (false);
        const auto directoryName = p->directory != nullptr ? p->directory->name : juce::String();
        for (const auto& [dir, name] : pairs)
        {
            if (name == p->name && dir == directoryName)
            {
                p->setFavourite (true);
                break;
            }
        }
    }
}
