// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PackInstaller.h"
#include "presets/TextCase.h"

#include <set>

namespace
{
// Unix file-type bits in the upper half of a ZIP entry's external attributes.
constexpr juce::uint32 unixTypeMask = 0170000;
// 0100000 is the regular-file type among Unix mode bits, and unixTypeMask keeps only those type
// bits.
constexpr juce::uint32 unixRegularFile = 0100000;

// Accepts only a single name: no leading dot (so no ".", ".." or hidden file), no slash,
// backslash, colon or control character, and at most 200 UTF-8 bytes.
bool isPlainFileName (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('.') || name.getNumBytesAsUTF8() > 200)
        return false;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

bool isRegularFileEntry (const juce::ZipFile::ZipEntry& entry)
{
    if (entry.isSymbolicLink)
        return false;
    // Archives made on systems without Unix modes leave the bits at zero.
    const auto type = (entry.externalFileAttributes >> 16) & unixTypeMask;
    return type == 0 || type == unixRegularFile;
}

// Every entry is checked before anything is written, so a refused archive leaves no files behind;
// the first problem found ends the check with a message naming it.
juce::Result checkEntries (const juce::ZipFile& zip, const juce::String& extension, const PackLimits& limits)
{
    const int count = zip.getNumEntries();
    if (count <= 0)
        return juce::Result::fail ("not a readable archive");
    if (count > limits.maxEntries)
        return juce::Result::fail ("too many entries");

    std::set<juce::String> seen;
    juce::int64 total = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr)
            return juce::Result::fail ("unreadable entry");
        if (! isExpectedPackEntryName (entry->filename, extension))
            return juce::Result::fail ("unexpected entry: " + entry->filename);
        if (! isRegularFileEntry (*entry))
            return juce::Result::fail ("not a regular file: " + entry->filename);
        // Negative sizes are refused as well, so the running total only grows and one check after
        // each addition bounds it.
        if (entry->uncompressedSize < 0 || entry->uncompressedSize > limits.maxEntryBytes)
            return juce::Result::fail ("entry too large: " + entry->filename);
        total += entry->uncompressedSize;
        if (total > limits.maxTotalBytes)
            return juce::Result::fail ("archive unpacks too large");
        // Names are compared lowered, so "A.preset" and "a.preset" clash; on a case-insensitive
        // file system the second would overwrite the first.
        if (! seen.insert (TextCase::toLower (entry->filename)).second)
            return juce::Result::fail ("duplicate entry: " + entry->filename);
    }
    return juce::Result::ok();
}

juce::Result writeEntry (juce::ZipFile& zip, int index, const juce::File& target,
                         const std::function<bool()>& shouldStop)
{
    // Only called after checkEntries passed for the same archive, so the entry exists.
    const auto* entry = zip.getEntry (index);
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
    if (in == nullptr)
        return juce::Result::fail ("cannot read entry: " + entry->filename);

    juce::FileOutputStream out (target);
    if (out.failedToOpen())
        return juce::Result::fail ("cannot write " + target.getFullPathName());

    // The announced size is checked against what actually comes out, so neither a cut-off
    // stream nor one that inflates beyond its announcement gets through.
    juce::HeapBlock<char> buffer (65536);
    juce::int64 written = 0;
    for (;;)
    {
        // Asked before every block, so a stop request ends even a large entry within one block.
        if (shouldStop && shouldStop())
            return juce::Result::fail ("stopped");
        // Asks for at most one byte more than is still announced: with 10 bytes announced and 10
        // written, wanted is 1, and any byte that still arrives fails the entry.
        const auto wanted = (int) juce::jmin<juce::int64> (65536, entry->uncompressedSize - written + 1);
        const auto n = in->read (buffer.get(), wanted);
        if (n <= 0)
            break;
        written += n;
        if (written > entry->uncompressedSize)
            return juce::Result::fail ("entry larger than announced: " + entry->filename);
        if (! out.write (buffer.get(), (size_t) n))
            return juce::Result::fail ("write failed: " + target.getFullPathName());
    }
    // A read of zero or less ended the loop; this check tells a complete entry from a cut-off one.
    if (written != entry->uncompressedSize)
        return juce::Result::fail ("entry incomplete: " + entry->filename);

    out.flush();
    if (out.getStatus().failed())
        return juce::Result::fail ("write failed: " + target.getFullPathName());
    return juce::Result::ok();
}

juce::Result moveIntoPlace (const juce::File& staging, const juce::File& targetFolder, const juce::File& workFolder)
{
    // The old pack is moved aside rather than deleted, so it can be put back if the staging folder
    // cannot be moved in; a dangling link is moved aside too, since exists() is false for it.
    juce::File previous;
    if (targetFolder.exists() || targetFolder.isSymbolicLink())
    {
        previous = workFolder.getNonexistentChildFile ("previous-" + targetFolder.getFileName(), {}, false);
        if (! targetFolder.moveFileTo (previous))
            return juce::Result::fail ("cannot move the old pack aside");
    }

    if (! staging.moveFileTo (targetFolder))
    {
        if (previous != juce::File())
            previous.moveFileTo (targetFolder);
        return juce::Result::fail ("cannot move the pack into place");
    }

    // The old pack is deleted only once the new one is in place.
    if (previous != juce::File())
        previous.deleteRecursively (false);
    return juce::Result::ok();
}
} // namespace

// Removes only names this code creates (staging-, previous- and *-download*.zip) and only when
// older than minimumAge, so a recent staging folder is left alone.
void removeStaleWorkFiles (const juce::File& workFolder, juce::RelativeTime minimumAge)
{
    if (workFolder == juce::File() || ! workFolder.isDirectory())
        return;
    const auto cutOff = juce::Time::getCurrentTime() - minimumAge;
    for (const auto& entry : juce::RangedDirectoryIterator (workFolder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto item = entry.getFile();
        const auto name = item.getFileName();
        const bool ours = name.startsWith ("staging-") || name.startsWith ("previous-")
                          || (name.contains ("-download") && name.endsWith (".zip"));
        if (! ours || item.getLastModificationTime() >= cutOff)
            continue;
        // A link is deleted itself and never followed, so its target is not removed.
        if (item.isSymbolicLink() || ! item.isDirectory())
            item.deleteFile();
        else
            item.deleteRecursively (false);
    }
}

bool isExpectedPackEntryName (const juce::String& name, const juce::String& presetExtension)
{
    if (! isPlainFileName (name))
        return false;
    if (name == "packInfo.plist" || name == "packImage.png")
        return true;
    // With extension "preset", "x.preset" passes; the length test refuses a name that is only the
    // suffix.
    const auto suffix = "." + presetExtension;
    return presetExtension.isNotEmpty() && name.endsWith (suffix) && name.length() > suffix.length();
}

juce::Result installPackArchive (const juce::File& archive, const juce::File& targetFolder,
                                 const juce::File& workFolder, const juce::String& presetExtension,
                                 const PackLimits& limits, const std::function<bool()>& shouldStop)
{
    // The archive's own size is the transfer's to bound: it stops at limits.maxArchiveBytes,
    // so what it wrote is within them; what the archive unpacks to is checked below.
    if (! archive.existsAsFile())
        return juce::Result::fail ("archive missing");
    // The folder's name must be plain too, because the staging and previous names are built from
    // it inside workFolder.
    if (! isPlainFileName (targetFolder.getFileName()) || ! workFolder.isDirectory())
        return juce::Result::fail ("no place to unpack");

    juce::ZipFile zip (archive);
    if (auto checked = checkEntries (zip, presetExtension, limits); checked.failed())
        return checked;

    // Entries go into a fresh staging folder, so the live pack is never half-written; it is moved
    // in whole only once every entry is written.
    const auto staging = workFolder.getNonexistentChildFile ("staging-" + targetFolder.getFileName(), {}, false);
    if (! staging.createDirectory())
        return juce::Result::fail ("cannot create the staging folder");

    auto result = juce::Result::ok();
    // Entry names were checked as plain names, so each child file stays directly inside the
    // staging folder.
    for (int i = 0; i < zip.getNumEntries() && result.wasOk(); ++i)
        result = writeEntry (zip, i, staging.getChildFile (zip.getEntry (i)->filename), shouldStop);

    // A stop that arrives after the last entry still installs nothing.
    if (result.wasOk() && shouldStop && shouldStop())
        result = juce::Result::fail ("stopped");
    if (result.wasOk())
        result = moveIntoPlace (staging, targetFolder, workFolder);

    // After a successful move the staging folder has become targetFolder and no longer exists;
    // after a failure whatever was written is removed here.
    if (staging.exists())
        staging.deleteRecursively (false);
    return result;
}
