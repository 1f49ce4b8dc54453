// SPDX-License-Identifier: GPL-3.0-or-later
// Fences faults in the preset records: lost tags, dangling directory lists, wrong sort orders.
#include "presets/Preset.h"
#include "presets/PresetDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
std::vector<juce::String> names (const std::vector<Preset*>& presets)
{
    std::vector<juce::String> result;
    for (auto* p : presets)
        result.push_back (p->name);
    return result;
}

using Tags = std::vector<juce::String>;
} // namespace

TEST (PresetRecords, PresetWithoutTagsCarriesOnlyAll)
{
    PresetDirectory dir (DirectoryType::Pack, "X");
    // The last two arguments are the folder tags and the categories, in that order, as the
    // file-based constructor below shows by returning its last argument as categories.
    Preset preset ("P", &dir, {}, {});
    // Even with no tags given, the constructor puts "ALL" at the front of folderTags.
    EXPECT_EQ (preset.folderTags, Tags ({ "ALL" }));
    EXPECT_EQ (preset.kind, 0);
    EXPECT_EQ (preset.source, PresetSource::DefaultState);
    EXPECT_EQ (preset.archiveIndex, -1);
    EXPECT_FALSE (preset.favourite);
    EXPECT_EQ (preset.file, juce::File());
}

// Constructing a preset with a directory appends it to that directory's list, and destroying it
// takes only that entry out, so the others keep their order.
TEST (PresetRecords, PresetsJoinAndLeaveTheirDirectoryInOrder)
{
    PresetDirectory dir (DirectoryType::Pack, "PACK");
    auto a = std::make_unique<Preset> ("A", &dir, Tags { "PACK" }, Tags {});
    auto b = std::make_unique<Preset> ("B", &dir, Tags { "PACK" }, Tags {});
    auto c = std::make_unique<Preset> ("C", &dir, Tags { "PACK" }, Tags {});
    EXPECT_EQ (names (dir.presets), Tags ({ "A", "B", "C" }));
    // The given tags follow the "ALL" that the constructor puts first.
    EXPECT_EQ (a->folderTags, Tags ({ "ALL", "PACK" }));
    // Destroying B must take it off the directory's list; otherwise dir.presets would still hold
    // its pointer and names() would read freed memory.
    b.reset();
    EXPECT_EQ (names (dir.presets), Tags ({ "A", "C" }));
}

// A user directory reports the name "USER" whatever name it is given, as the DirectoryNames case
// shows. Both presets join its list, so it holds two.
TEST (PresetRecords, FolderAndUserPresetsCarryTheirSourceAndFile)
{
    PresetDirectory user (DirectoryType::User, "ignored");
    const juce::File f ("/tmp/x/My Lead.ptprs");
    // The unique_ptrs are declared after user, so they are destroyed first and can still take
    // their entries off its list.
    std::unique_ptr<Preset> folderPreset (new Preset (f, "FOLDER", &user, {}, { "tune" }));
    EXPECT_EQ (folderPreset->source, PresetSource::FactoryFolder);
    EXPECT_EQ (folderPreset->file, f);
    EXPECT_EQ (folderPreset->categories, Tags ({ "tune" }));

    std::unique_ptr<Preset> userPreset (makeUserPreset (f, "MY LEAD", &user, {}));
    EXPECT_EQ (userPreset->source, PresetSource::User);
    // makeUserPreset sets the folder tags to ALL and USER even though no tags are passed.
    EXPECT_EQ (userPreset->folderTags, Tags ({ "ALL", "USER" }));
    EXPECT_EQ (userPreset->directory, &user);
    EXPECT_EQ (user.presets.size(), 2u);
}

// Duplicate tags are kept as given. setFavourite(false) drops every FAVOURITES entry, not only the
// first, so {ALL, FAVOURITES, PACK, FAVOURITES} becomes {ALL, PACK}. setFavourite(true) then
// appends a single FAVOURITES at the end.
TEST (PresetRecords, FavouriteOffRemovesEveryFavouritesTagAndKeepsOthers)
{
    PresetDirectory dir (DirectoryType::Pack, "PACK");
    Preset preset ("P", &dir, Tags { "FAVOURITES", "PACK", "FAVOURITES" }, {});
    EXPECT_EQ (preset.folderTags, Tags ({ "ALL", "FAVOURITES", "PACK", "FAVOURITES" }));
    preset.setFavourite (false);
    EXPECT_EQ (preset.folderTags, Tags ({ "ALL", "PACK" }));
    EXPECT_FALSE (preset.favourite);
    preset.setFavourite (true);
    EXPECT_TRUE (preset.favourite);
    EXPECT_EQ (preset.folderTags, Tags ({ "ALL", "PACK", "FAVOURITES" }));
}

// comparePresets puts the default preset first, then orders the rest by code point. "A" (0x41)
// comes before "B" (0x42), which comes before "a" (0x61), and the non-ASCII name comes after every
// ASCII one.
TEST (PresetRecords, DefaultPresetSortsFirstThenNamesByCodePoint)
{
    PresetDirectory dir (DirectoryType::All, "");
    Preset b ("B", &dir, {}, {});
    Preset def ("DEFAULT", &dir, {}, {});
    Preset a ("A", &dir, {}, {});
    Preset lower ("a", &dir, {}, {});
    Preset accented (juce::String (juce::CharPointer_UTF8 ("\xc3\x89")), &dir, {}, {});
    // Only def keeps the DefaultState source the constructor gives, so it is the one expected at
    // the front.
    for (auto* p : { &b, &a, &lower, &accented })
        p->source = PresetSource::Archive;

    std::vector<Preset*> list { &b, &accented, &def, &lower, &a };
    std::sort (list.begin(), list.end(), comparePresets);
    EXPECT_EQ (names (list), Tags ({ "DEFAULT", "A", "B", "a", accented.name }));
}

// Directories order by type: All, then User, then Favourites, then packs. Among packs, makerPack
// ones come first. ZED comes before ALPHA, so makerPack outranks the name.
TEST (PresetRecords, DirectoriesSortByTypeMakerPackThenName)
{
    PresetDirectory zed (DirectoryType::Pack, "ZED");
    zed.packInfo.makerPack = true;
    PresetDirectory user (DirectoryType::User, "");
    PresetDirectory all (DirectoryType::All, "");
    PresetDirectory alpha (DirectoryType::Pack, "ALPHA");
    PresetDirectory favourites (DirectoryType::Favourites, "");

    std::vector<PresetDirectory*> list { &zed, &user, &all, &alpha, &favourites };
    std::sort (list.begin(), list.end(), comparePresetDirectories);
    std::vector<juce::String> result;
    for (auto* d : list)
        result.push_back (d->name);
    EXPECT_EQ (result, Tags ({ "ALL", "USER", "FAVOURITES", "ZED", "ALPHA" }));
}

// Only a Pack directory keeps the name it is given; each other type replaces it with its fixed
// name. Every directory starts with kind 1, a packInfo.type equal to its type, no owner and a
// downloadStatus of 0.
TEST (PresetRecords, DirectoryNames)
{
    struct Case
    {
        DirectoryType type;
        const char* given;
        const char* expected;
    };
    const Case cases[] = {
        { DirectoryType::Pack, "X", "X" },
        { DirectoryType::User, "X", "USER" },
        { DirectoryType::All, "X", "ALL" },
        { DirectoryType::Favourites, "X", "FAVOURITES" },
    };
    for (const auto& c : cases)
    {
        PresetDirectory dir (c.type, c.given);
        EXPECT_EQ (dir.name, c.expected);
        EXPECT_EQ (dir.kind, 1);
        EXPECT_EQ (dir.packInfo.type, c.type);
        EXPECT_EQ (dir.owner, nullptr);
        EXPECT_EQ (dir.packInfo.downloadStatus, 0);
    }

    // A directory built from a folder becomes a Pack named after the folder in upper case, "Vocal
    // Chops" giving "VOCAL CHOPS", and it keeps the folder as its file.
    PresetDirectory fromFolder (juce::File ("/tmp/packs/Vocal Chops"));
    EXPECT_EQ (fromFolder.name, "VOCAL CHOPS");
    EXPECT_EQ (fromFolder.packInfo.type, DirectoryType::Pack);
    EXPECT_EQ (fromFolder.file, juce::File ("/tmp/packs/Vocal Chops"));
}

TEST (PresetRecords, PackInfoCopiesWithItsProgress)
{
    PackInfo info;
    info.packName = "P";
    info.downloadProgress = 0.25f;
    PackInfo copy = info;
    EXPECT_FLOAT_EQ (copy.downloadProgress, 0.25f);
    EXPECT_EQ (copy.packName, "P");
    // A default-constructed PackInfo has the type All.
    EXPECT_EQ (copy.type, DirectoryType::All);
}

// Destroying a preset whose directory list no longer holds it must leave every list alone,
// including an unrelated directory's.
TEST (PresetRecords, DeletingTheBuiltInPresetTouchesNoList)
{
    PresetDirectory all (DirectoryType::All, "");
    PresetDirectory pack (DirectoryType::Pack, "P");
    Preset other ("O", &pack, {}, {});
    {
        // The built-in preset points at ALL but the manager takes it off ALL's list.
        Preset builtIn ("DEFAULT", &all, {}, {});
        // The clear runs before builtIn's destructor at the end of the block, so the destructor
        // finds no entry of its own in ALL.
        all.presets.clear();
    }
    EXPECT_TRUE (all.presets.empty());
    EXPECT_EQ (pack.presets.size(), 1u);
}
