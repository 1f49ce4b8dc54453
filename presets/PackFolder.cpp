// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PackFolder.h"

#include "presets/CheckedXml.h"
#include "presets/PresetDirectory.h"
#include "presets/PresetParser.h"
#include "presets/RegularFile.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <utility>

std::vector<juce::File> sortedChildren (const juce::File& folder, int whatToFind, const juce::String& pattern)
{
    // Read with the entries' types from the listing itself: a pack of ten thousand presets is
    // listed at every rescan, and a status call per name (JUCE's iterator makes two, and
    // checks write access) was most of that rescan's time.
    std::vector<std::pair<juce::String, juce::File>> found;
    DIR* const listing = ::opendir (folder.getFullPathName().toRawUTF8());
    if (listing == nullptr)
        return {};
    const bool wantFiles = (whatToFind & juce::File::findFiles) != 0;
    const bool wantFolders = (whatToFind & juce::File::findDirectories) != 0;
    const bool skipHidden = (whatToFind & juce::File::ignoreHiddenFiles) != 0;
    while (const auto* entry = ::readdir (listing))
    {
        const auto name = juce::String::fromUTF8 (entry->d_name);
        if (name == "." || name == ".." || (skipHidden && name.startsWithChar ('.')) || ! name.matchesWildcard (pattern, false))
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        bool isRegular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
        {
            // A link counts as what it leads to, as JUCE's listing counts it.
            struct stat info;
            if (::fstatat (::dirfd (listing), entry->d_name, &info, 0) != 0)
                continue;
            isFolder = S_ISDIR (info.st_mode);
            isRegular = S_ISREG (info.st_mode);
        }
        // A FIFO or device lists as a file; only regular files are presets or pictures.
        if ((isFolder && wantFolders) || (isRegular && wantFiles))
            found.emplace_back (name, folder.getChildFile (name));
    }
    ::closedir (listing);

    std::sort (found.begin(), found.end(), [] (const auto& a, const auto& b) { return a.first.compare (b.first) < 0; });
    std::vector<juce::File> files;
    files.reserve (found.size());
    for (auto& [name, file] : found)
        files.push_back (std::move (file));
    return files;
}

void readPackFolderExtras (PresetDirectory& directory, const juce::File& folder, PresetParser& parser)
{
    const auto info = folder.getChildFile ("packInfo.plist");
    if (info.existsAsFile())
    {
        auto document = CheckedXml::loadDocument (info);
        directory.packInfo = parser.parsePackInfo (document.get());
    }

    const auto image = folder.getChildFile ("packImage.png");
    if (image.existsAsFile())
    {
        // Anything but a regular file within the cap leaves no picture.
        if (RegularFile::readAll (image, (size_t) maxPackImageBytes, directory.imageData) != RegularFile::Result::ok)
            directory.imageData.reset();
    }
}
