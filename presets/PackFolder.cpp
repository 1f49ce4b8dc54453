#include "presets/PackFolder.h"

#include "presets/CheckedXml.h"
#include "presets/PresetDirectory.h"
#include "presets/PresetParser.h"
#include "presets/RegularFile.h"

#include <algorithm>

std::vector<juce::File> sortedChildren (const juce::File& folder, int whatToFind, const juce::String& pattern)
{
    std::vector<juce::File> files;
    for (const auto& child : folder.findChildFiles (whatToFind, false, pattern))
        // A FIFO or device lists as a file; only regular files are presets or pictures.
        if (child.isDirectory() || RegularFile::isRegular (child))
            files.push_back (child);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compare (b.getFileName()) < 0;
    });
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
