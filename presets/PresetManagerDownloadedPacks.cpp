// Packs that a download unpacked into the user folder.
#include "presets/CheckedXml.h"
#include "presets/PackFolder.h"
#include "presets/PackInstaller.h"
#include "presets/PresetFileNames.h"
#include "presets/PresetFolders.h"
#include "presets/PresetManager.h"
#include "presets/PresetParser.h"
#include "presets/TextCase.h"

#include <algorithm>

namespace
{
bool hasUsableFile (const Preset& preset)
{
    return preset.file.existsAsFile() && preset.file.getSize() > 0;
}
} // namespace

void PresetManager::scanDownloadedPacks()
{
    const juce::ScopedLock sl (presetLock);
    // Looked up without creating anything: no download yet, no folder.
    const auto userFolder = getUserFolder ({});
    // Longer than a download may run (PresetDownloadQueue::deadlineMs), so none under way is touched.
    if (userFolder != juce::File())
        removeStaleWorkFiles (userFolder.getChildFile (".downloads"), juce::RelativeTime::minutes (30));
    const auto packsFolder = userFolder.getChildFile ("Packs");
    if (userFolder == juce::File() || ! packsFolder.isDirectory())
        return;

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

        for (const auto& file : sortedChildren (folder, juce::File::findFiles, "*." + fileExtension))
        {
            if (file.isSymbolicLink() || ! isListableName (file.getFileName()))
                continue;
            const auto presetName = presetNameFromFile (file);
            auto listed = std::find_if (directory->presets.begin(), directory->presets.end(),
                                        [&] (const Preset* p) { return p->name == presetName; });
            if (listed == directory->presets.end())
            {
                addFolderPreset (file, directory);
                if (auto document = CheckedXml::loadDocument (file))
                    presets.back()->categories = readPresetCategories (document.get());
            }
            else if ((*listed)->file != file && ! hasUsableFile (**listed)
                     && (*listed)->source == PresetSource::FactoryFolder)
            {
                // The pack listed this preset without its content; the download brought it.
                (*listed)->file = file;
                if (auto document = CheckedXml::loadDocument (file))
                    (*listed)->categories = readPresetCategories (document.get());
            }
        }
    }

    if (addedDirectory)
        std::sort (directories.begin(), directories.end(),
                   [] (const auto& a, const auto& b) { return comparePresetDirectories (a.get(), b.get()); });
}
