// User presets (save, list, delete) and favourites.
#include "presets/CheckedXml.h"
#include "presets/PresetFileNames.h"
#include "presets/PresetFolders.h"
#include "presets/PresetManager.h"

#include <algorithm>
#include <set>

namespace
{
std::vector<juce::File> presetFilesIn (const juce::File& folder, const juce::String& extension)
{
    std::vector<juce::File> files;
    if (folder == juce::File() || ! folder.isDirectory())
        return files;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*." + extension))
        files.push_back (f);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compare (b.getFileName()) < 0;
    });
    return files;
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
} // namespace

void PresetManager::scanUserPresets()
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
        std::set<juce::String> seen;
        for (const auto& file : presetFilesIn (folder, fileExtension))
        {
            const auto name = presetNameFromFile (file);
            seen.insert (name);
            addUserPreset (file, name);
        }
        for (const auto& file : presetFilesIn (getUserFolder (""), fileExtension))
        {
            const auto name = presetNameFromFile (file);
            if (seen.count (name) == 0)
                addUserPreset (file, name);
        }
        std::sort (presets.begin(), presets.end(), [] (const auto& a, const auto& b) { return comparePresets (a.get(), b.get()); });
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

void PresetManager::addUserPreset (const juce::File& file, const juce::String& name)
{
    const juce::ScopedLock sl (presetLock);
    auto document = CheckedXml::loadDocument (file);
    presets.emplace_back (makeUserPreset (file, name, userDirectory, readPresetCategories (document.get())));
}

bool PresetManager::userPresetExists (const juce::String& name)
{
    const juce::ScopedLock sl (presetLock);
    const auto shown = name.trim().toUpperCase();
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
    if (! writeFileAtomically (file, bytes.getData(), bytes.getSize()))
        return false;

    // Only now is the older copy redundant.
    deleteLegacyPresetFile (name);
    scanUserPresets();

    // The saved file holds exactly the current values: it is the current, unmodified preset.
    for (auto& p : presets)
    {
        if (p->source == PresetSource::User && p->file == file)
        {
            currentPreset = p.get();
            selectedPreset = p.get();
            presetModified = false;
            currentPresetChanged = true;
            break;
        }
    }
    return true;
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
    deleteLegacyPresetFile (name);
    scanUserPresets();
    saveFavourites();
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
    const juce::ScopedLock sl (presetLock);
    juce::String text;
    for (auto& p : presets)
        if (p->favourite && p->directory != nullptr)
            text << p->directory->name << "/" << p->name << "\n";
    if (delegate != nullptr)
        delegate->storeFavourites (text);
}

void PresetManager::loadFavourites (const juce::String& text)
{
    const juce::ScopedLock sl (presetLock);
    juce::StringArray lines;
    lines.addTokens (text, "\n", "\"");

    std::vector<std::pair<juce::String, juce::String>> pairs;
    for (const auto& line : lines)
    {
        juce::StringArray parts;
        parts.addTokens (line, "/", "\"");
        if (parts.size() == 2)
            pairs.emplace_back (parts[0], parts[1]);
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
