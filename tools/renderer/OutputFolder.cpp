// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Written as the marker's first line. readMarker skips every line that starts with '#'.
constexpr const char* markerHeading = "# Bus files dk-render wrote in this folder, each as it was right after the write "
                                      "(size, modification time in ns, device, inode, name); a later run removes those "
                                      "it does not write again, and only while each is still that very file.";

/** A name the renderer could have written: a plain .wav file name, no folder part. */
bool isPlainWavName (const juce::String& name)
{
    // Rejects any slash or backslash, so a marker entry can only name a file directly inside the
    // folder.
    return name.endsWithIgnoreCase (".wav") && ! name.containsAnyOf ("/\\") && name != "." && name != "..";
}

juce::String kindOf (mode_t mode)
{
    // The link test comes first because the mode comes from lstat, which reports the link itself.
    if (S_ISLNK (mode))
        return "a link";
    if (S_ISDIR (mode))
        return "a folder";
    if (S_ISFIFO (mode))
        return "a FIFO";
    if (S_ISSOCK (mode))
        return "a socket";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device";
    return "not a regular file";
}

juce::String errorText (int error)
{
    return juce::String::fromUTF8 (std::strerror (error));
}

/** Digits only: a line someone edited into another form counts as no entry. */
std::optional<juce::uint64> readCount (const juce::String& text)
{
    // An empty field, a non-digit or more than 19 digits makes the field unreadable, and the whole
    // line then counts as no entry.
    if (text.isEmpty() || text.length() > 19 || ! text.containsOnly ("0123456789"))
        return std::nullopt;
    return (juce::uint64) text.getLargeIntValue();
}

std::optional<OutputFolder::WrittenFile> readEntry (const juce::String& line)
{
    // Fields are split on tabs with no quote characters. There must be exactly five, in the order
    // writeMarker writes them.
    const auto fields = juce::StringArray::fromTokens (line, "\t", "");
    if (fields.size() != 5 || ! isPlainWavName (fields[4]))
        return std::nullopt;
    const auto size = readCount (fields[0]), modified = readCount (fields[1]), device = readCount (fields[2]),
               inode = readCount (fields[3]);
    if (! size || ! modified || ! device || ! inode)
        return std::nullopt;
    return OutputFolder::WrittenFile { fields[4], (juce::int64) *size, (juce::int64) *modified, *device, *inode };
}

/** The folder itself and each missing parent, outermost first. */
juce::Array<juce::File> missingFolders (const juce::File& folder)
{
    juce::Array<juce::File> missing;
    // Walks up while the path is missing, and stops at the root, whose parent is itself. With /a
    // present and /a/b/c asked for, the result is [/a/b, /a/b/c].
    for (auto f = folder; ! f.exists() && f != f.getParentDirectory(); f = f.getParentDirectory())
        missing.insert (0, f);
    return missing;
}
} // namespace

namespace OutputFolder
{
bool isSameFile (const juce::File& a, const juce::File& b)
{
    // Links and a folder reached by two paths name one file by two names.
    struct stat sa
    {
    }, sb {};
    // stat follows links. If either path cannot be examined, the comparison falls back to the
    // paths themselves.
    if (stat (a.getFullPathName().toRawUTF8(), &sa) != 0 || stat (b.getFullPathName().toRawUTF8(), &sb) != 0)
        return a == b;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

const char* const markerName = ".dk-render-files";

bool check (const juce::File& folder, juce::String& reason)
{
    const auto missing = missingFolders (folder);
    // The deepest folder that exists: the folder itself, or the parent of the outermost missing
    // one.
    const auto existing = missing.isEmpty() ? folder : missing.getFirst().getParentDirectory();
    if (! existing.isDirectory())
    {
        reason = missing.isEmpty() ? juce::String ("a file, not a folder")
                                   : "the folder cannot be created (" + existing.getFullPathName() + " is a file)";
        return false;
    }
    // access() also answers for a read-only file system; a full disk shows when the folder is made.
    if (::access (existing.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
    {
        reason = missing.isEmpty() ? "no file can be written in the folder (no permission, or a read-only file system)"
                                   : "the folder cannot be created (" + existing.getFullPathName() + ": "
                                         + errorText (errno) + ")";
        return false;
    }
    return true;
}

bool create (const juce::File& folder, juce::String& reason)
{
    juce::Array<juce::File> made;
    // Removes only the folders this call made, innermost first; rmdir leaves a folder alone once
    // it holds anything.
    const auto undo = [&made] {
        for (int i = made.size(); --i >= 0;)
            ::rmdir (made[i].getFullPathName().toRawUTF8());
    };
    for (const auto& f : missingFolders (folder))
    {
        // A folder that already exists is not an error, and it is not added to the ones undo
        // removes.
        if (::mkdir (f.getFullPathName().toRawUTF8(), 0777) == 0)
            made.add (f);
        else if (errno != EEXIST)
        {
            reason = "the folder cannot be created (" + f.getFullPathName() + ": " + errorText (errno) + ")";
            undo();
            return false;
        }
    }
    // Permissions alone do not tell (a read-only file system, a full disk): make a file.
    const auto probe = folder.getNonexistentChildFile (".dk-render-write-check", {}, false);
    if (! folder.isDirectory() || ! probe.create().wasOk())
    {
        reason = "no file can be written in the folder (no permission, or a read-only file system)";
        undo();
        return false;
    }
    probe.deleteFile();
    return true;
}

bool WrittenFile::operator== (const WrittenFile& other) const
{
    // All five fields must match, so a file replaced at the same name counts as a different file.
    return name == other.name && size == other.size && modifiedNs == other.modifiedNs && device == other.device
           && inode == other.inode;
}

std::optional<WrittenFile> identify (const juce::File& folder, const juce::String& name)
{
    struct stat info;
    // lstat does not follow a link, so a link at that name, or any non-regular file, gives no
    // identity.
    if (::lstat (folder.getChildFile (name).getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;
    // Nanoseconds are seconds × 10^9 plus the remainder, so 1 s and 500,000,000 ns give
    // 1,500,000,000.
    return WrittenFile { name, (juce::int64) info.st_size,
                         (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec,
                         (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };
}

Marker readMarker (const juce::File& folder)
{
    Marker marker;
    const auto path = folder.getChildFile (markerName).getFullPathName();
    // Marks the marker unusable with the reason and returns a copy of it.
    const auto refuse = [&marker] (const juce::String& problem) {
        marker.usable = false;
        marker.problem = problem;
        return marker;
    };

    struct stat info;
    if (::lstat (path.toRawUTF8(), &info) != 0)
        return errno == ENOENT ? marker : refuse ("it cannot be examined (" + errorText (errno) + ")");
    if (! S_ISREG (info.st_mode))
        return refuse (kindOf (info.st_mode) + ", not a file this renderer wrote");
    // Opened without waiting and without following a link, in case the name was swapped since.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refuse ("it cannot be read (" + errorText (errno) + ")");
    juce::MemoryBlock text;
    bool tooLarge = false, readError = false;
    // fstat on the open descriptor checks again that what was opened is a regular file.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        readError = true;
    else
    {
        // One byte past the cap tells a marker at the cap from a larger one.
        char block[4096];
        while (! readError && ! tooLarge)
        {
            // An EINTR read is retried. End of file or an error ends the loop, as does passing the
            // cap.
            const auto n = ::read (fd, block, sizeof (block));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                readError = n < 0;
                break;
            }
            text.append (block, (size_t) n);
            tooLarge = (juce::int64) text.getSize() > maxMarkerBytes;
        }
    }
    ::close (fd);
    if (readError)
        return refuse ("it cannot be read");
    // The size from fstat is checked as well as the bytes read, so a file past the cap is refused
    // either way.
    if (tooLarge || info.st_size > maxMarkerBytes)
        return refuse ("larger than " + juce::String (maxMarkerBytes / 1024) + " KB, more than this renderer writes");

    juce::StringArray lines;
    lines.addLines (text.toString());
    // Comment lines are skipped, and any line readEntry rejects is dropped without a word.
    for (const auto& line : lines)
        if (! line.startsWithChar ('#'))
            if (const auto entry = readEntry (line))
                marker.files.push_back (*entry);
    return marker;
}

juce::Array<juce::File> leftFromEarlierRun (const juce::File& folder, const Marker& marker,
                                            const juce::StringArray& writtenNames, const juce::File& input)
{
    juce::Array<juce::File> files;
    for (const auto& entry : marker.files)
    {
        // Names written in this run are kept, whatever the marker says of them.
        if (writtenNames.contains (entry.name))
            continue;
        const auto file = folder.getChildFile (entry.name);
        // Only a file still matching its entry in all five fields, and not the input file, is
        // listed for removal.
        if (const auto now = identify (folder, entry.name); now.has_value() && *now == entry && ! isSameFile (file, input))
            files.addIfNotAlreadyThere (file);
    }
    return files;
}

bool writeMarker (const juce::File& folder, const std::vector<WrittenFile>& written)
{
    juce::String text (markerHeading);
    text << "\n";
    for (const auto& f : written)
        text << juce::String (f.size) << "\t" << juce::String (f.modifiedNs) << "\t" << juce::String (f.device) << "\t"
             << juce::String (f.inode) << "\t" << f.name << "\n";
    // Written as plain text with no byte-order mark and "\n" line endings, the form readMarker
    // splits with addLines.
    return folder.getChildFile (markerName).replaceWithText (text, false, false, "\n");
}
} // namespace OutputFolder
