// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Reading files that came from outside (preset folders, downloaded packs).

    A name in a folder can be a FIFO, a device or a link to one. Such a file reports a size of
    0, opening a FIFO for reading waits for a writer, and reading /dev/zero never ends, so a
    size check on the name proves nothing. These functions open the file without waiting,
    check what was opened, and read no more than their cap plus one byte. */
namespace RegularFile
{
/** True when the path (after links) names a regular file. For listings; readers check again. */
bool isRegular (const juce::File& file);

/** True when nothing lies at the path (not even a link) or it names a regular file: the only
    paths a settings file may be read from or saved to. JUCE's PropertiesFile opens its file
    with a blocking open(), so a FIFO there would hold its reader until a writer came. */
bool isMissingOrRegular (const juce::File& file);

/** An open regular file, read in large blocks. Fails to open anything else. */
class Reader
{
public:
    explicit Reader (const juce::File& file);
    ~Reader();

    bool openedOk() const noexcept { return fd >= 0; }
    /** Up to maxBytes bytes; 0 at the end, -1 on an error. */
    juce::int64 read (void* buffer, size_t maxBytes);

private:
    int fd = -1;
    JUCE_DECLARE_NON_COPYABLE (Reader)
};

enum class Result
{
    ok,
    unreadable, ///< missing, not a regular file, or a read error
    tooLarge,   ///< more than the cap
    stopped     ///< shouldStop answered true
};

/** Reads the whole file into dest (replacing its content) when it is a regular file of at
    most maxBytes bytes. shouldStop, when given, is asked between blocks. */
Result readAll (const juce::File& file, size_t maxBytes, juce::MemoryBlock& dest,
                const std::function<bool()>& shouldStop = {});
} // namespace RegularFile
