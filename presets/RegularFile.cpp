// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile
{
// stat follows symbolic links, so a link to a regular file counts as regular; an empty path gives
// false without any system call.
bool isRegular (const juce::File& file)
{
    struct stat info;
    return file.getFullPathName().isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

// lstat does not follow links, so a dangling link is found here and then fails isRegular. Only
// ENOENT and ENOTDIR mean nothing lies at the path; any other lstat error gives false. An empty
// path skips lstat, and isRegular returns false.
bool isMissingOrRegular (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info;
    if (path.isNotEmpty() && ::lstat (path.toRawUTF8(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return isRegular (file);
}

Reader::Reader (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
    const int opened = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return;
    struct stat info;
    // The type is checked on the descriptor actually opened, not on the name, so a name replaced
    // by a FIFO or device after a listing is still refused and closed.
    if (::fstat (opened, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (opened);
        return;
    }
    fd = opened;
}

Reader::~Reader()
{
    if (fd >= 0)
        ::close (fd);
}

juce::int64 Reader::read (void* buffer, size_t maxBytes)
{
    if (fd < 0)
        return -1;
    // A read interrupted by a signal is retried, not reported as the -1 error.
    for (;;)
    {
        const auto n = ::read (fd, buffer, maxBytes);
        if (n < 0 && errno == EINTR)
            continue;
        return (juce::int64) n;
    }
}

Result readAll (const juce::File& file, size_t maxBytes, juce::MemoryBlock& dest, const std::function<bool()>& shouldStop)
{
    dest.reset();
    Reader reader (file);
    if (! reader.openedOk())
        return Result::unreadable;

    constexpr size_t blockSize = 64 * 1024;
    juce::HeapBlock<char> block (blockSize);
    for (;;)
    {
        if (shouldStop && shouldStop())
        {
            dest.reset();
            return Result::stopped;
        }
        // One byte past the cap tells a file at the cap from a larger one.
        const auto wanted = juce::jmin (blockSize, maxBytes + 1 - dest.getSize());
        const auto n = reader.read (block.get(), wanted);
        if (n == 0)
            return Result::ok;
        // With maxBytes 100, the first request asks for 101 bytes. A 100-byte file fills dest, and
        // the next 1-byte request returns 0 (ok); a 101-byte file overshoots here (tooLarge). dest
        // is emptied on each failure, so no partial content comes back.
        if (n < 0 || dest.getSize() + (size_t) n > maxBytes)
        {
            const auto result = n < 0 ? Result::unreadable : Result::tooLarge;
            dest.reset();
            return result;
        }
        dest.append (block.get(), (size_t) n);
    }
}
} // namespace RegularFile
