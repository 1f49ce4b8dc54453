// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/processor/SettingsFileReading.h"

#include "presets/RegularFile.h"

#include <cstring>

namespace
{
// The magic numbers JUCE's PropertiesFile writes first, as the bytes they become.
const char* const plainMagic = "PROP";
const char* const compressedMagic = "CPRP";
// Favourites and a few addresses come to a few KB; far more is no settings file of ours.
constexpr size_t maxFileBytes = 16 * 1024 * 1024;
constexpr size_t maxContentBytes = 64 * 1024 * 1024;
} // namespace

namespace SettingsFileReading
{
Reading read (const juce::File& file)
{
    Reading reading;
    juce::MemoryBlock bytes;
    if (RegularFile::readAll (file, maxFileBytes, bytes) != RegularFile::Result::ok || bytes.getSize() < 4)
        return reading;

    juce::MemoryBlock content;
    if (std::memcmp (bytes.getData(), compressedMagic, 4) == 0)
    {
        juce::MemoryInputStream compressed (bytes.begin() + 4, bytes.getSize() - 4, false);
        juce::GZIPDecompressorInputStream decompressed (compressed);
        decompressed.readIntoMemoryBlock (content, (ssize_t) maxContentBytes);
    }
    else if (std::memcmp (bytes.getData(), plainMagic, 4) == 0)
        content.append (bytes.begin() + 4, bytes.getSize() - 4);
    else
        return reading;
    reading.binary = true;

    // A count, then a key and a value for each, every one UTF-8 ending in a zero byte.
    const auto* data = static_cast<const char*> (content.getData());
    const auto size = content.getSize();
    if (size < 4)
        return reading;
    const auto count = (int) juce::ByteOrder::littleEndianInt (data);
    size_t position = 4;
    const auto nextText = [&] (juce::String& text) {
        const auto* end = static_cast<const char*> (std::memchr (data + position, 0, size - position));
        if (end == nullptr)
            return false;
        text = juce::String::fromUTF8 (data + position, (int) (end - (data + position)));
        position = (size_t) (end - data) + 1;
        return true;
    };
    int complete = 0;
    for (juce::String key, value; complete < count && nextText (key) && nextText (value); ++complete)
        if (key.isNotEmpty())
            reading.values.set (key, value);
    reading.whole = count >= 0 && complete == count && position == size;
    return reading;
}
} // namespace SettingsFileReading
