#include "presets/PackFolder.h"

#include "presets/CheckedXml.h"
#include "presets/PresetDirectory.h"
#include "presets/PresetParser.h"

#include <algorithm>

std::vector<juce::File> sortedChildren (const juce::File& folder, int whatToFind, const juce::String& pattern)
{
    auto found = folder.findChildFiles (whatToFind, false, pattern);
    std::vector<juce::File> files (found.begin(), found.end());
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
        // Loading appends to the block.
        directory.imageData.reset();
        if (image.getSize() <= maxPackImageBytes)
            image.loadFileAsData (directory.imageData);
    }
}
