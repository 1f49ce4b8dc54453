// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputFile.h"

#include "RenderOptions.h"

#include <cstring>

namespace
{
// Names the formats that are read, for the "expected" part of each flagError message.
const char* const accepted = "a WAV (.wav) or AIFF (.aif, .aiff) file";

/** The first bytes of the file, fewer when it is shorter. */
juce::MemoryBlock headOf (const juce::File& file, juce::int64 offset, size_t count)
{
    // Returns an empty block when the file cannot be opened or the offset cannot be reached.
    // readIntoMemoryBlock reads at most count bytes.
    juce::MemoryBlock head;
    juce::FileInputStream in (file);
    if (in.openedOk() && in.setPosition (offset))
        in.readIntoMemoryBlock (head, (ssize_t) count);
    return head;
}

bool startsWith (const juce::MemoryBlock& bytes, size_t offset, const char* text)
{
    const auto length = std::strlen (text);
    // A head shorter than offset plus the text's length never matches, so short files fall through
    // every check.
    return bytes.getSize() >= offset + length && std::memcmp (bytes.begin() + offset, text, length) == 0;
}

const juce::String soxConversion = "sox in.flac out.wav";
const juce::String ffmpegConversion = "ffmpeg -i in.mp3 out.wav (Debian's ffmpeg package)";
} // namespace

namespace InputFile
{
std::optional<UnreadFormat> recogniseUnreadFormat (const juce::File& file)
{
    // Sixty-four bytes cover every check below; the furthest is the Ogg codec name at bytes 28 to
    // 35.
    auto head = headOf (file, 0, 64);
    // An ID3 tag (ten bytes and a size in 7-bit bytes) can stand before MP3 and FLAC audio.
    juce::int64 tagLength = 0;
    if (startsWith (head, 0, "ID3") && head.getSize() >= 10)
    {
        const auto* b = reinterpret_cast<const juce::uint8*> (head.begin());
        // Bytes 6 to 9 each give seven bits of the tag's size. For 00 00 02 01 the size is 2<<7 +
        // 1 = 257, so tagLength is 267.
        tagLength = 10 + ((juce::int64) (b[6] & 0x7f) << 21) + ((b[7] & 0x7f) << 14) + ((b[8] & 0x7f) << 7) + (b[9] & 0x7f);
        // Every later check then looks at the bytes just past the tag.
        head = headOf (file, tagLength, 64);
    }

    if (startsWith (head, 0, "fLaC"))
        return UnreadFormat { "a FLAC file", soxConversion };
    if (startsWith (head, 0, "OggS"))
    {
        // The first page's packet says which codec the Ogg file holds.
        if (startsWith (head, 28, "\x01vorbis"))
            return UnreadFormat { "an Ogg Vorbis file", "sox in.ogg out.wav" };
        if (startsWith (head, 28, "OpusHead"))
            return UnreadFormat { "an Ogg Opus file", "ffmpeg -i in.opus out.wav (Debian's ffmpeg package)" };
        return UnreadFormat { "an Ogg file", "ffmpeg -i in.ogg out.wav (Debian's ffmpeg package)" };
    }
    // In an MPEG-4 file, the first box's four-byte size comes before "ftyp".
    if (startsWith (head, 4, "ftyp"))
        return UnreadFormat { "an MPEG-4 audio file (M4A, AAC or ALAC)", "ffmpeg -i in.m4a out.wav (Debian's ffmpeg package)" };
    if (head.getSize() >= 2)
    {
        // An MPEG audio frame: eleven sync bits, a version other than the reserved one and a layer.
        const auto* b = reinterpret_cast<const juce::uint8*> (head.begin());
        // For FF FB, FB & E0 is E0 (sync), FB & 18 is 18 (not the reserved 08) and FB & 06 is 02
        // (a layer), so it matches.
        if (b[0] == 0xff && (b[1] & 0xe0) == 0xe0 && (b[1] & 0x18) != 0x08 && (b[1] & 0x06) != 0)
            return UnreadFormat { "an MP3 file (MPEG audio)", ffmpegConversion };
    }
    // An ID3 tag followed by nothing recognised is still reported as MP3.
    if (tagLength > 0)
        return UnreadFormat { "an MP3 file (it starts with an ID3 tag)", ffmpegConversion };
    return std::nullopt;
}

std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, juce::String& error)
{
    const auto path = file.getFullPathName();
    if (! file.exists())
    {
        error = flagError ("--input", path, "no such file", accepted);
        return nullptr;
    }
    if (file.isDirectory())
    {
        error = flagError ("--input", path, "a folder, not a file", accepted);
        return nullptr;
    }
    if (! file.hasReadAccess())
    {
        error = flagError ("--input", path, "the file cannot be read (no permission)", accepted);
        return nullptr;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // This is null when none of the basic formats can read the file; only then is the head
    // examined.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        if (const auto format = recogniseUnreadFormat (file))
            error = flagError ("--input", path, format->name + ", a format the renderer does not read",
                               juce::String (accepted) + "; convert it first, e.g. " + format->conversion);
        else
            error = flagError ("--input", path, "not a sound file in a format the renderer reads, or damaged", accepted);
        return nullptr;
    }
    if (reader->numChannels > 2)
    {
        // The plug-in has one stereo input: further channels would be dropped without a word.
        error = flagError ("--input", path, "the file has " + juce::String (reader->numChannels) + " channels",
                           "a mono or stereo file (mix it down first, e.g. sox in.wav out.wav remix 1,3,5 2,4,6)");
        return nullptr;
    }
    if (reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
    {
        error = flagError ("--input", path, "the file holds no audio", accepted);
        return nullptr;
    }
    // The limit 1 << 30 is 1,073,741,824 samples, about 6.2 hours at 48 kHz.
    if (reader->lengthInSamples > (1 << 30))
    {
        error = flagError ("--input", path, "the file is too long to render in one go", "files below 2^30 samples");
        return nullptr;
    }
    return reader;
}
} // namespace InputFile
