// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/UserPresetImage.h"

#include "presets/FactoryArchive.h"

juce::MemoryBlock getUserPresetImage()
{
    // A null pointer or a zero size gives an empty block; otherwise the bytes are copied into a
    // new one.
    const auto image = getEmbeddedUserPresetImage();
    if (image.data == nullptr || image.size == 0)
        return {};
    return juce::MemoryBlock (image.data, image.size);
}
