// SPDX-License-Identifier: GPL-3.0-or-later
// Packs that a download unpacked into the user folder.
#include "presets/PackFolder.h"
#include "presets/PackInstaller.h"
#include "presets/PresetFileNames.h"
#include "presets/PresetFolders.h"
#include "presets/PresetManager.h"
#include "presets/PresetParser.h"
#include "presets/TextCase.h"

#include <algorithm>
#include <sys/stat.h>
#include <unordered_map>

namespace
{
bool hasUsableFile (const Preset& preset)
{
    return preset.file.existsAsFile() && preset.file.getSize() > 0;
}

/** The file's size, or -1 for a link or anything that cannot be looked at: one status call,
    where asking JUCE for both would make two for each file of a large pack. */
juce::int64 sizeOfPlainFile (const juce::File& file)
{
    struct stat info;
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || S_ISLNK (info.st_mode))
        return -1;
    return (juce::int64) info.st_size;
}

struct NameHash
{
    size_t operator() (const juce::String& name) const noexcept { return (size_t) name.hash(); }
};
} // namespace

std::vector<Preset*> PresetManager::scanDownloadedPacks()
{
    const juce::ScopedLock sl (presetLock);
    std::vector<Preset*> added;
    // Looked up without creating anything: no download yet, no folder.
    const auto userFolder = getUserFolder ({});
    // Longer than a download may run (PresetDownloadQueue::deadlineMs), so none under way is touched.
    if (userFolder != juce::File())
        removeStaleWorkFiles (userFolder.getChildFile (".downloads"), juce::RelativeTime::minutes (30));
    const auto packsFolder = userFolder.getChildFile ("Packs");
    if (userFolder == juce::File() || ! packsFolder.isDirectory())
        return added;

    bool addedDirectory = false;
    for (const auto& folder : sortedChildren (packsFolder, juce::File::findDirectories | juce::File::ignoreHiddenFiles, "*"))
    {
        if (folder.isSymbolicLink() || ! isSafePresetName (folder.getFileName(), {}))
            continue;

        const auto packName = TextCase::toUpper (folder.getFileName());
        if (isFixedDirectoryName (packName))
            continue;
        auto it = std::find_if (directories.begin(), directories.end(), [&] (const auto& d) {
            return d->packInfo.type == DirectoryType::Pack && d->name == packName;
        });

        PresetDirectory* directory = nullptr;
        if (it != directories.end())
        {
            directory = it->get();
        }
        else
        {
            auto created = std::make_unique<PresetDirectory> (folder);
            created->owner = this;
            readPackFolderExtras (*created, folder, *parser);
            directory = created.get();
            directories.push_back (std::move (created));
            addedDirectory = true;
        }

        // Looked up by name: a rescan of a large pack compares each file once, not with every
        // listed preset. The first listed preset of a name counts, as in the list's order.
        std::unordered_map<juce::String, Preset*, NameHash> listedByName;
        listedByName.reserve (directory->presets.size());
        for (auto* p : directory->presets)
            listedByName.emplace (p->name, p);

        for (const auto& file : sortedChildren (folder, juce::File::findFiles, "*." + fileExtension))
        {
            if (! isListableName (file.getFileName()))
                continue;
            const auto presetName = presetNameFromFile (file);
            const auto listed = listedByName.find (presetName);
            if (listed != listedByName.end() && listed->second->file == file)
                continue;
            const auto size = sizeOfPlainFile (file);
            if (size < 0)
                continue;
            // Left out before it is read, as a user preset of that size is.
            if (size > (juce::int64) maxUserPresetBytes)
            {
                juce::Logger::writeToLog ("Dorvik Kalune: pack preset " + file.getFullPathName().quoted() + " skipped, "
                                          + juce::String (size) + " bytes is more than any preset holds");
                continue;
            }
            if (listed == listedByName.end())
            {
                addFolderPreset (file, directory);
                added.push_back (presets.back().get());
                listedByName.emplace (presetName, presets.back().get());
            }
            else if (! hasUsableFile (*listed->second) && listed->second->source == PresetSource::FactoryFolder)
            {
                // The pack listed this preset without its content; the download brought it.
                listed->second->file = file;
                added.push_back (listed->second);
            }
        }
    }

    if (addedDirectory)
        std::sort (directories.begin(), directories.end(),
                   [] (const auto& a, const auto& b) { return comparePresetDirectories (a.get(), b.get()); });
    return added;
}
