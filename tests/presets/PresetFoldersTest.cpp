// SPDX-License-Identifier: GPL-3.0-or-later
// Fences unsafe preset file handling: names that escape the folder, half-written files, folders created where they must not be.
#include "presets/PresetFileNames.h"
#include "presets/PresetFolders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

TEST (PresetFolders, UserFolderFollowsTheEnvironmentAndIsCreated)
{
    TempFolder temp;
    // The user-folder override points inside the temp folder. The call must create the Presets
    // subfolder there, and an empty subfolder name returns the override folder itself.
    ScopedEnv env (DK_USER_FOLDER_ENV, (temp / "user").getFullPathName());
    const auto presets = getUserFolder ("Presets");
    EXPECT_EQ (presets, temp / "user" / "Presets");
    EXPECT_TRUE (presets.isDirectory());
    EXPECT_EQ (getUserFolder (""), temp / "user");
}

// An empty override counts as no override. HOME and XDG_CONFIG_HOME both point into the temp
// folder, so the fallback lands there and the real home is never touched. The result sits two
// named folders below it.
TEST (PresetFolders, UserFolderDefaultsToDocumentsUnderHome)
{
    TempFolder temp;
    ScopedEnv noOverride (DK_USER_FOLDER_ENV, "");
    ScopedEnv home ("HOME", temp.folder.getFullPathName());
    ScopedEnv xdg ("XDG_CONFIG_HOME", (temp / "config").getFullPathName());
    const auto folder = getUserFolder ("Presets");
    EXPECT_TRUE (folder.isAChildOf (temp.folder)) << folder.getFullPathName();
    EXPECT_EQ (folder.getFileName(), "Presets");
    EXPECT_EQ (folder.getParentDirectory().getFileName(), "Dorvik Kalune");
    EXPECT_EQ (folder.getParentDirectory().getParentDirectory().getFileName(), "Dorvik");
}

TEST (PresetFolders, UserFolderThatCannotBeCreatedIsEmpty)
{
    TempFolder temp;
    (temp / "blocker").replaceWithText ("a file where a folder should be");
    ScopedEnv env (DK_USER_FOLDER_ENV, (temp / "blocker" / "user").getFullPathName());
    EXPECT_EQ (getUserFolder ("Presets"), juce::File());
}

TEST (PresetFolders, RelativeOverrideGivesNoFolder)
{
    // Neither the documents folder nor a folder below the working directory stands in for it.
    TempFolder temp;
    ScopedEnv home ("HOME", temp.folder.getFullPathName());
    // A relative override is refused outright. The working directory is switched to the temp
    // folder so that any folder wrongly created relative to it would show up in the count below.
    ScopedEnv env (DK_USER_FOLDER_ENV, "relative/path");
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    temp.folder.setAsCurrentWorkingDirectory();
    EXPECT_EQ (getUserFolder ("Presets"), juce::File());
    EXPECT_EQ (getUserFolder (""), juce::File());
    // The working directory is restored before the final check. The preceding checks are EXPECTs,
    // which do not abort, so this line always runs.
    workingDirectory.setAsCurrentWorkingDirectory();
    // Zero entries proves that neither call created anything relative to the working directory.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (PresetFolders, FactoryFolderIsNeverCreated)
{
    TempFolder temp;
    ScopedEnv env (DK_FACTORY_FOLDER_ENV, (temp / "factory").getFullPathName());
    // The factory folder is only looked up. A missing one gives an empty File and must not be
    // created as a side effect.
    EXPECT_EQ (getFactoryFolder ("Presets"), juce::File());
    EXPECT_FALSE ((temp / "factory").exists());

    (temp / "factory" / "Presets").createDirectory();
    EXPECT_EQ (getFactoryFolder ("Presets"), temp / "factory" / "Presets");
    EXPECT_EQ (getFactoryFolder (""), temp / "factory");
}

TEST (PresetFolders, EnsureDirectoryExists)
{
    TempFolder temp;
    // An empty File is refused. Nested missing folders are created in one call.
    EXPECT_FALSE (ensureDirectoryExists (juce::File()));
    EXPECT_TRUE (ensureDirectoryExists (temp / "a" / "b"));
    EXPECT_TRUE ((temp / "a" / "b").isDirectory());
    (temp / "file").replaceWithText ("x");
    EXPECT_TRUE (ensureDirectoryExists (temp / "file"));
    // A folder cannot be created below a plain file, so this reports failure.
    EXPECT_FALSE (ensureDirectoryExists (temp / "file" / "sub"));
}

TEST (PresetFileNames, SafeNames)
{
    struct Case
    {
        const char* name;
        bool safe;
    };
    // Surrounding spaces and dots inside a name are allowed. Empty or all-space names, path
    // separators, a leading dot or tilde, "..", and control characters (tab, newline, DEL) are
    // refused.
    const Case cases[] = {
        { "My Lead", true },
        { "  padded  ", true },
        { "Harmony (3rds) #2", true },
        { "a.b", true },
        { "", false },
        { "   ", false },
        { "../x", false },
        { "/tmp/x", false },
        { "~/x", false },
        { "~x", false },
        { "a/b", false },
        { "a\\b", false },
        { ".hidden", false },
        { "..", false },
        { "tab\there", false },
        { "line\nbreak", false },
        { "del\x7f", false },
    };
    // Each name is quoted in the failure message so that leading and trailing spaces stay visible.
    for (const auto& c : cases)
        EXPECT_EQ (isSafePresetName (c.name, "ptprs"), c.safe) << "'" << c.name << "'";

    // A 300-character name is refused as too long.
    EXPECT_FALSE (isSafePresetName (juce::String::repeatedString ("x", 300), "ptprs"));
    // The literal is split after the last escape because 'e' is a hex digit: written in one piece,
    // it would be absorbed into the escape. A name with non-ASCII UTF-8 letters must be accepted.
    EXPECT_TRUE (isSafePresetName (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f"
                                                           "e"),
                                   "ptprs"));
}

TEST (PresetFileNames, NamesFromFiles)
{
    // The name is the file name without its extension, upper-cased. Only the last extension is
    // removed, so "v1.2.ptprs" gives "V1.2", and a file with no extension keeps its whole name.
    EXPECT_EQ (presetNameFromFile (juce::File ("/p/my lead.ptprs")), "MY LEAD");
    EXPECT_EQ (presetNameFromFile (juce::File ("/p/v1.2.ptprs")), "V1.2");
    EXPECT_EQ (presetNameFromFile (juce::File ("/p/plain")), "PLAIN");
}

TEST (PresetFileNames, DirectChildCheck)
{
    const juce::File folder ("/tmp/presets");
    EXPECT_TRUE (isDirectChildOf (folder.getChildFile ("a.ptprs"), folder));
    // "../a.ptprs" resolves outside the folder, a file in a subfolder is not a direct child, and
    // the folder is not a child of itself.
    EXPECT_FALSE (isDirectChildOf (folder.getChildFile ("../a.ptprs"), folder));
    EXPECT_FALSE (isDirectChildOf (folder.getChildFile ("sub/a.ptprs"), folder));
    EXPECT_FALSE (isDirectChildOf (juce::File ("/tmp/a.ptprs"), folder));
    EXPECT_FALSE (isDirectChildOf (folder, folder));
}

TEST (PresetFileNames, CaseInsensitiveLookupPrefersExactCase)
{
    TempFolder temp;
    (temp / "My Lead.ptprs").replaceWithText ("a");
    // With only "My Lead.ptprs" present, a differently cased request still finds it.
    EXPECT_EQ (findFileIgnoringCase (temp.folder, "MY LEAD.PTPRS"), temp / "My Lead.ptprs");
    (temp / "MY LEAD.ptprs").replaceWithText ("b");
    // Once a file with exactly the requested case exists, it wins over the case-insensitive match.
    EXPECT_EQ (findFileIgnoringCase (temp.folder, "MY LEAD.ptprs"), temp / "MY LEAD.ptprs");
    EXPECT_EQ (findFileIgnoringCase (temp.folder, "other.ptprs"), juce::File());
    (temp / "dir.ptprs").createDirectory();
    // A directory whose name matches is skipped, so the lookup returns only files.
    EXPECT_EQ (findFileIgnoringCase (temp.folder, "DIR.ptprs"), juce::File());
}

TEST (AtomicWrite, ReplacesTheTargetAndLeavesNoTemporaryFile)
{
    TempFolder temp;
    const auto target = temp / "a.ptprs";
    target.replaceWithText ("old");
    const juce::String text ("new content");
    ASSERT_TRUE (writeFileAtomically (target, text.toRawUTF8(), text.getNumBytesAsUTF8()));
    EXPECT_EQ (target.loadFileAsString(), text);
    // Counting with and without ignoreHiddenFiles shows that no hidden temporary file is left
    // beside the target.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles), 1);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (AtomicWrite, FailedWriteKeepsTheOldFileAndReportsFailure)
{
    TempFolder temp;
    const auto target = temp / "a.ptprs";
    target.replaceWithText ("old");

    // A file size limit makes the write fail the way a full disk does, even for root.
    struct rlimit saved
    {
    };
    ::getrlimit (RLIMIT_FSIZE, &saved);
    // SIGXFSZ is ignored so that going past the size limit makes the write return an error instead
    // of killing the test process.
    auto* oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    // The copy keeps the hard limit unchanged, and lowering only the soft limit to 16 bytes needs
    // no privilege. The 1000-byte text below cannot fit.
    struct rlimit small = saved;
    small.rlim_cur = 16;
    ::setrlimit (RLIMIT_FSIZE, &small);

    const juce::String text = juce::String::repeatedString ("0123456789", 100);
    const bool ok = writeFileAtomically (target, text.toRawUTF8(), text.getNumBytesAsUTF8());

    ::setrlimit (RLIMIT_FSIZE, &saved);
    // The limit and the handler are restored before any check reads files, so the checks and later
    // tests run under normal limits.
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (ok);
    // The old content survives, and a single entry shows that the failed temporary file was
    // removed.
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (AtomicWrite, MissingFolderFails)
{
    TempFolder temp;
    // The missing parent folder makes the write fail, and it is not created along the way.
    EXPECT_FALSE (writeFileAtomically (temp / "missing" / "a.ptprs", "x", 1));
    EXPECT_FALSE ((temp / "missing").exists());
}
