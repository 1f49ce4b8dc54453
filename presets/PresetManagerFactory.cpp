// SPDX-License-Identifier: GPL-3.0-or-later
// Factory content: the embedded archive's packs and presets, or pack folders on disk.
#include "presets/CheckedXml.h"
#include "presets/PackFolder.h"
#include "presets/PresetFileNames.h"
#include "presets/PresetFolders.h"
#include "presets/PresetManager.h"
#include "presets/TextCase.h"

#include <algorithm>

namespace
{
/** Everything up to and including the first "/" removed; the text itself when it has none. */
juce::String afterFirstSlash (const juce::String& text)
{
    // The text up to and including the first slash is removed: "Presets/Lead/Bass" gives
    // "Lead/Bass", and "Bass" comes back unchanged.
    const auto i = text.indexOfChar ('/');
    return i < 0 ? text : text.substring (i + 1);
}
} // namespace

void PresetManager::loadFactoryPresetsFromArchive()
{
    const juce::ScopedLock sl (presetLock);
    if (archiveZip == nullptr)
        return;

    // Entries are taken in archive order. A folder entry opens a pack, and each later preset, pack
    // info or image entry goes to that pack until the next folder entry. Entries met before any
    // usable folder are dropped.
    PresetDirectory* current = nullptr;
    const int extensionLength = fileExtension.length();
    for (int i = 0; i < archiveZip->getNumEntries(); ++i)
    {
        const auto* entry = archiveZip->getEntry (i);
        if (entry == nullptr)
            continue;
        const auto name = entry->filename;
        // The top folder entry opens no pack and leaves current as it is.
        if (name == "Presets/")
            continue;

        if (name.endsWithChar ('/'))
        {
            // For "Presets/Lead/" the trailing slash goes and the case is raised to
            // "PRESETS/LEAD". The one afterFirstSlash below then leaves "LEAD"; a deeper path
            // keeps everything after its first slash.
            auto packName = TextCase::toUpper (name.dropLastCharacters (1));
            if (packName.containsChar ('/'))
                packName = afterFirstSlash (packName);
            // Its presets would show inside the fixed folder of that name.
            if (isFixedDirectoryName (packName))
            {
                // Clearing current makes every entry up to the next folder entry be skipped.
                current = nullptr;
                continue;
            }
            auto directory = std::make_unique<PresetDirectory> (DirectoryType::Pack, packName);
            directory->owner = this;
            current = directory.get();
            directories.push_back (std::move (directory));
        }
        else if (fileExtension.isEmpty() || name.contains (fileExtension))
        {
            // An entry counts as a preset when its name contains the extension anywhere, or when
            // the extension is empty. It needs a current pack.
            if (current == nullptr)
                continue;
            // The dot and extension are dropped, then up to two leading folders. With extension
            // "xyz", "Presets/Lead/Bass.xyz" becomes "Presets/Lead/Bass", then "Bass", and with
            // its case raised, "BASS".
            const auto presetName = TextCase::toUpper (afterFirstSlash (afterFirstSlash (name.dropLastCharacters (extensionLength + 1))));
            addArchivePreset (i, current, presetName, *archiveZip);
        }
        else if (name.contains ("packInfo.plist"))
        {
            if (current == nullptr)
                continue;
            auto document = CheckedXml::makeDocument (readArchiveEntry (i));
            // This replaces the pack's whole packInfo, and parsePackInfo sets its type back to
            // Pack.
            current->packInfo = parser->parsePackInfo (document.get());
        }
        else if (name.contains ("packImage.png"))
        {
            // The stated size is checked before anything is read. The read below is capped at the
            // same limit too, so a wrong stated size cannot grow the block past it.
            if (current == nullptr || entry->uncompressedSize > maxPackImageBytes)
                continue;
            // readIntoMemoryBlock appends, so an earlier image of this pack is cleared first.
            current->imageData.reset();
            if (std::unique_ptr<juce::InputStream> in { archiveZip->createStreamForEntry (i) })
                in->readIntoMemoryBlock (current->imageData, (ssize_t) maxPackImageBytes);
        }
    }
}

void PresetManager::addArchivePreset (int entryIndex, PresetDirectory* directory, const juce::String& name, juce::ZipFile& archive)
{
    const juce::ScopedLock sl (presetLock);
    // The archive must be this manager's own: readArchiveEntry reads from archiveZip. The
    // parameter is used for nothing else.
    jassert (&archive == archiveZip.get());
    juce::ignoreUnused (archive);

    // The entry is parsed here only for its categories. The preset keeps its entry index, not the
    // parsed content.
    auto document = CheckedXml::makeDocument (readArchiveEntry (entryIndex));
    auto preset = std::make_unique<Preset> (name, directory, std::vector<juce::String> { directory->name },
                                            readPresetCategories (document.get()));
    preset->source = PresetSource::Archive;
    preset->archiveIndex = entryIndex;
    presets.push_back (std::move (preset));
}

void PresetManager::loadFactoryPresetsFromFolder()
{
    const juce::ScopedLock sl (presetLock);
    const auto folder = getFactoryFolder ("Presets");
    if (folder == juce::File() || ! folder.isDirectory())
        return;

    // Each subfolder of the factory Presets folder becomes a pack, in sorted order. Unlistable
    // names and fixed directory names are passed over.
    for (const auto& packFolder : sortedChildren (folder, juce::File::findDirectories, "*"))
    {
        if (! isListableName (packFolder.getFileName()) || isFixedDirectoryName (TextCase::toUpper (packFolder.getFileName())))
            continue;
        auto directory = std::make_unique<PresetDirectory> (packFolder);
        directory->owner = this;
        auto* dir = directory.get();
        directories.push_back (std::move (directory));

        for (const auto& file : sortedChildren (packFolder, juce::File::findFiles, "*." + fileExtension))
            if (isListableName (file.getFileName()))
                addFolderPreset (file, dir);

        readPackFolderExtras (*dir, packFolder, *parser);
    }
}

void PresetManager::addFolderPreset (const juce::File& file, PresetDirectory* directory)
{
    const juce::ScopedLock sl (presetLock);
    // Nothing of the file is read here. The preset's only tag is its directory's name, and its
    // categories start empty.
    presets.push_back (std::make_unique<Preset> (file, presetNameFromFile (file), directory,
                                                 std::vector<juce::String> { directory->name }, std::vector<juce::String>()));
}
