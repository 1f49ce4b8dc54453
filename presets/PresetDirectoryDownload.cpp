// SPDX-License-Identifier: GPL-3.0-or-later
// The download side of a pack directory. A download reports from its own thread.
#include "presets/PresetDirectory.h"
#include "presets/PresetDownloadQueue.h"
#include "presets/PresetFileNames.h"
#include "presets/PresetFolders.h"

namespace
{
// The unpacked files land in Packs/<pack name>; the archive and the staging folder live next
// to Packs, on the same file system, so that the finished pack can be renamed into place.
constexpr const char* packsFolderName = "Packs";
constexpr const char* workFolderName = ".downloads";
constexpr const char* presetExtension = "ptprs";

bool isComplete (const std::vector<Preset*>& presets)
{
    for (const auto* preset : presets)
        if (preset->file.getFullPathName().isEmpty() || ! preset->file.existsAsFile() || preset->file.getSize() <= 0)
            return false;
    return true;
}
} // namespace

juce::String PresetDirectory::getDownloadFolder()
{
    if (packInfo.packageURL.toString (false).isEmpty())
        return {};
    // Not created here: the folder appears only when a complete pack is moved into place.
    const auto packs = getUserFolder (packsFolderName);
    if (packs == juce::File())
        return {};
    return packs.getFullPathName() + "/" + name;
}

void PresetDirectory::requestDownload (PresetDownloadQueue& queue)
{
    const juce::ScopedLock sl (lock);
    packInfo.downloadStatus = PackDownloadStatus::requested;

    if (file.getFullPathName().isEmpty() || ! file.isDirectory() || packInfo.packageURL.toString (false).isEmpty())
    {
        packInfo.downloadStatus = PackDownloadStatus::none;
        return;
    }

    if (isComplete (presets))
    {
        packInfo.downloadStatus = PackDownloadStatus::installed;
        if (owner != nullptr)
            owner->directoryChanged (this);
        return;
    }

    const auto settings = queue.getSettings();
    const auto address = makePackDownloadAddress (packInfo.packageURL, settings);
    if (address.isEmpty())
    {
        // Switched off, or an address that would leave the maker's service or go out in clear.
        packInfo.downloadStatus = settings.packBaseAddress.isEmpty() ? PackDownloadStatus::none
                                                                     : PackDownloadStatus::failed;
        return;
    }

    const auto work = getUserFolder (workFolderName);
    if (work == juce::File() || ! isSafePresetName (name, {}))
    {
        packInfo.downloadStatus = PackDownloadStatus::failed;
        return;
    }

    const auto archive = work.getNonexistentChildFile (name + "-download", ".zip", false);
    switch (queue.addDownload (this, address, archive))
    {
        case PresetDownloadQueue::AddResult::queued:
            downloadFile = archive;
            packInfo.downloadProgress = 0.0f;
            break;
        case PresetDownloadQueue::AddResult::alreadyQueued:
            break;
        case PresetDownloadQueue::AddResult::refused:
            packInfo.downloadStatus = PackDownloadStatus::failed;
            break;
    }
}

void PresetDirectory::downloadProgressChanged (float fraction)
{
    packInfo.downloadProgress = fraction;
}

void PresetDirectory::downloadFinished (bool success)
{
    juce::File archive;
    {
        const juce::ScopedLock sl (lock);
        archive = downloadFile;
    }

    // Unpacking runs without the lock, so a request meanwhile finds the queued item and waits.
    auto result = juce::Result::fail ("download failed");
    if (success && archive != juce::File())
    {
        const auto packs = getUserFolder (packsFolderName);
        const auto work = getUserFolder (workFolderName);
        const auto target = packs.getChildFile (name);
        if (packs != juce::File() && work != juce::File() && isSafePresetName (name, {}) && isDirectChildOf (target, packs))
            result = installPackArchive (archive, target, work, presetExtension, PackLimits {},
                                         [] { return juce::Thread::currentThreadShouldExit(); });
    }
    archive.deleteFile();

    {
        const juce::ScopedLock sl (lock);
        downloadFile = juce::File();
        packInfo.downloadStatus = result.wasOk() ? PackDownloadStatus::installed : PackDownloadStatus::failed;
        if (result.wasOk())
            packInfo.downloadProgress = 1.0f;
    }
    if (owner != nullptr)
        owner->directoryChanged (this);
}
