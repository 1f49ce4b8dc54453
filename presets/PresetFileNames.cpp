// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PresetFileNames.h"
#include "presets/RegularFile.h"
#include "presets/TextCase.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Trims first, then refuses empty names, names starting with '.' or '~', control characters, DEL
// and both slashes. The byte count adds the extension and one for its dot: a 195-byte name with
// "ptprs" gives 195 + 5 + 1 = 201, which exceeds 200 and is refused.
bool isSafePresetName (const juce::String& rawName, const juce::String& extension)
{
    const auto name = rawName.trim();
    if (name.isEmpty() || name.startsWithChar ('.') || name.startsWithChar ('~'))
        return false;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;
    }
    // Most Linux file systems allow 255 bytes per name; keep room for a temporary suffix.
    const auto bytes = name.getNumBytesAsUTF8() + (size_t) extension.getNumBytesAsUTF8() + 1;
    return bytes <= 200;
}

// Unlike isSafePresetName, only control characters and DEL are refused; slashes and leading dots
// pass.
bool isListableName (const juce::String& name)
{
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;
    return true;
}

juce::String presetNameFromFile (const juce::File& file)
{
    return TextCase::toUpper (file.getFileNameWithoutExtension());
}

// An empty file or folder never counts, nor does the folder itself.
bool isDirectChildOf (const juce::File& file, const juce::File& folder)
{
    if (file == juce::File() || folder == juce::File())
        return false;
    // File normalises ".." away, so a name that tried to climb out has another parent here.
    return file.getParentDirectory() == folder && file != folder;
}

juce::File findFileIgnoringCase (const juce::File& folder, const juce::String& fileName)
{
    if (! folder.isDirectory() || fileName.isEmpty())
        return {};
    const auto exact = folder.getChildFile (fileName);
    // The parent check refuses a fileName holding separators that would reach into a subfolder.
    if (exact.existsAsFile() && exact.getParentDirectory() == folder)
        return exact;
    // Falls back to scanning plain files and returns the first case-insensitive match in iteration
    // order, or an empty File.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (TextCase::equalIgnoringCase (entry.getFile().getFileName(), fileName))
            return entry.getFile();
    return {};
}

namespace
{
/** A temporary is named "." + the target's name + ".tmp", with a number added when taken. */
juce::String temporaryPrefix (const juce::String& targetName)
{
    return "." + targetName + ".tmp";
}

bool isTemporaryName (const juce::String& fileName, const juce::String& targetExtension)
{
    // For a temporary ".x.ptprs.tmp3" and extension "ptprs", the marker ".ptprs.tmp" is found at
    // index 2, and the remaining "3" is all digits.
    const auto marker = "." + targetExtension + ".tmp";
    const auto at = fileName.lastIndexOf (marker);
    // "." + at least one character of the target's name before the marker.
    return fileName.startsWithChar ('.') && at > 1
           && fileName.substring (at + marker.length()).containsOnly ("0123456789");
}
} // namespace

void removeStaleTemporaries (const juce::File& folder, const juce::String& targetExtension, juce::RelativeTime minimumAge)
{
    if (folder == juce::File() || ! folder.isDirectory() || targetExtension.isEmpty())
        return;
    const auto cutOff = juce::Time::getCurrentTime() - minimumAge;
    // The ".*" pattern lists only dot files; links, non-regular files and files changed after the
    // cut-off are kept.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (isTemporaryName (file.getFileName(), targetExtension) && ! file.isSymbolicLink()
            && RegularFile::isRegular (file) && file.getLastModificationTime() < cutOff)
            file.deleteFile();
    }
}

bool writeFileAtomically (const juce::File& target, const void* data, size_t size)
{
    const auto folder = target.getParentDirectory();
    if (target.getFileName().isEmpty() || ! folder.isDirectory() || target.isDirectory())
        return false;

    const auto temp = folder.getNonexistentChildFile (temporaryPrefix (target.getFileName()), {}, false);
    const auto tempPath = temp.getFullPathName();
    // O_EXCL makes open fail rather than reuse anything already at the path, including a link.
    const int fd = ::open (tempPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    bool ok = true;
    auto* bytes = static_cast<const char*> (data);
    size_t written = 0;
    while (ok && written < size)
    {
        const auto n = ::write (fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as failure, so the loop cannot spin without progress.
        if (n <= 0)
            ok = false;
        else
            written += (size_t) n;
    }
    // A rename is only as good as the data it publishes: make it durable first.
    ok = ok && ::fsync (fd) == 0;
    // close runs before the && test, so the descriptor is closed even after a failed write or
    // fsync.
    ok = (::close (fd) == 0) && ok;
    // The rename stays within the target's folder, so the target is replaced in one step.
    ok = ok && std::rename (tempPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

    if (! ok)
        ::unlink (tempPath.toRawUTF8());
    return ok;
}
