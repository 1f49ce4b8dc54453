// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

/** The sound file the renderer processes. This build's JUCE reads WAV and AIFF only (its
    FLAC, Ogg Vorbis and MP3 readers are switched off in the shared configuration), so a
    compressed file is named for what it is, with a way to convert it, rather than called
    damaged. */
namespace InputFile
{
/** A sound format the renderer does not read, as the file's first bytes show it. */
struct UnreadFormat
{
    /** "a FLAC file", "an MP3 file", ... */
    juce::String name;
    /** A command that converts such a file to WAV. */
    juce::String conversion;
};

/** What the file is when its first bytes are those of FLAC, Ogg, MP3 or MPEG-4 audio. */
std::optional<UnreadFormat> recogniseUnreadFormat (const juce::File& file);

/** A reader for a mono or stereo file the renderer can process. A missing file, a folder, an
    unreadable file, a format the renderer does not read and a damaged file are told apart in
    error, which names the flag. */
std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, juce::String& error);
} // namespace InputFile
