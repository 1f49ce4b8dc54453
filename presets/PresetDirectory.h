// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "presets/Preset.h"
#include "presets/PresetTypes.h"

#include <vector>

class Preset;
class PresetDownloadQueue;

/** A folder of the preset browser: one of the fixed "ALL", "USER" and "FAVOURITES", or a pack.
    It lists its presets but does not own them. */
class PresetDirectory : public PresetObject, public DownloadItemDelegate
{
public:
    /** Fixed directories get their fixed names; any other type keeps the given name. */
    PresetDirectory (DirectoryType type, juce::String name);
    /** A pack read from a folder: named after the folder, in upper case. */
    explicit PresetDirectory (juce::File folder);
    ~PresetDirectory() override = default;

    // DownloadItemDelegate: called on a download thread.
    void downloadProgressChanged (float fraction) override;
    void downloadFinished (bool success) override;

    /** Checks the pack's files and queues its download when needed. */
    void requestDownload (PresetDownloadQueue& queue);
    /** Where the pack is installed (created only when a complete pack is moved in), or empty
        text when the pack has no package address. */
    juce::String getDownloadFolder();

    /** Told when the content changed; null for the fixed directories. */
    PresetDirectoryDelegate* owner = nullptr;
    PackInfo packInfo;
    /** The folder's picture as stored (PNG or any format the editor can decode); empty when
        there is none. Decoding is left to the editor, which may use the graphics module. */
    juce::MemoryBlock imageData;
    /** In creation order; not owned. */
    std::vector<Preset*> presets;
    /** The temporary archive of a running pack download. */
    juce::File downloadFile;
    /** Serialises download requests for this pack. */
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (PresetDirectory)
};

/** True for "ALL", "USER" and "FAVOURITES": the browser finds a folder's presets by its name,
    so a pack of such a name would show its presets inside that fixed folder. */
bool isFixedDirectoryName (const juce::String& upperCaseName);

/** Directory order: by type, a maker's pack before other packs, then by name. */
bool comparePresetDirectories (const PresetDirectory* a, const PresetDirectory* b);
