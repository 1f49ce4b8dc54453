// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a broken factory library: presets missing from the embedded archive, unreadable entries, categories outside the browser's eight.
#include "ManagerFixture.h"
#include "presets/CheckedXml.h"
#include "presets/FactoryArchive.h"

#include <set>

namespace
{
// Each category on a factory preset must be one of these eight, and the packed library must use
// every one of them at least once.
const std::set<juce::String> browserCategories { "tune", "double", "harmonize", "morph", "utility", "sequence", "midi", "mpe" };

// The library ships 85 presets; all but one, a showcase of several sections at once, carry categories.
constexpr int factoryPresetCount = 85;
// Both the packed archive and the source folder are checked against this count, so a category
// dropped from a file shows up in both tests.
constexpr int uncategorisedCount = 1;
} // namespace

TEST (FactoryLibrary, ArchiveHoldsTheFolderEntriesThenEveryPreset)
{
    const auto archive = getFactoryArchive();
    ASSERT_NE (archive.data, nullptr);
    // The false flag makes the stream read the embedded bytes where they lie instead of copying
    // them.
    juce::MemoryInputStream stream (archive.data, archive.size, false);
    juce::ZipFile zip (stream);
    // The archive holds the two folder entries and then one entry per preset, so 2 + 85 = 87. This
    // is an ASSERT so that the getEntry calls below never index past the end.
    ASSERT_EQ (zip.getNumEntries(), 2 + factoryPresetCount);
    EXPECT_EQ (zip.getEntry (0)->filename, "Presets/");
    EXPECT_EQ (zip.getEntry (1)->filename, "Presets/Factory/");
    // From index 2 onward, every entry must be a .ptprs file directly under Presets/Factory/. The
    // failing name is printed.
    for (int i = 2; i < zip.getNumEntries(); ++i)
    {
        const auto name = zip.getEntry (i)->filename;
        EXPECT_TRUE (name.startsWith ("Presets/Factory/") && name.endsWith (".ptprs")) << name;
    }
}

TEST_F (ManagerTest, OurFactoryLibraryWalksIntoOnePackWithEveryCategory)
{
    const auto embedded = getFactoryArchive();
    // The fixture's archive is replaced with a copy of the embedded one before create(), so the
    // manager reads the real library.
    archive = juce::MemoryBlock (embedded.data, embedded.size);
    auto& m = create();

    PresetDirectory* factory = nullptr;
    for (auto& d : m.directories)
        if (d->packInfo.type == DirectoryType::Pack)
        {
            // A second Pack directory fails here, and the last one found is the one that is
            // checked.
            EXPECT_EQ (factory, nullptr) << "one pack only";
            factory = d.get();
        }
    ASSERT_NE (factory, nullptr);
    EXPECT_EQ (factory->name, "FACTORY");
    ASSERT_EQ (factory->presets.size(), (size_t) factoryPresetCount);

    std::set<juce::String> seenCategories, seenNames;
    // previousIndex starts at -1 so the first preset passes with any index of zero or more. After
    // that, archiveIndex must rise strictly from preset to preset.
    int previousIndex = -1, uncategorised = 0;
    for (auto* p : factory->presets)
    {
        EXPECT_EQ (p->source, PresetSource::Archive);
        EXPECT_GT (p->archiveIndex, previousIndex) << "archive order";
        previousIndex = p->archiveIndex;
        EXPECT_EQ (p->folderTags, Names ({ "ALL", "FACTORY" }));
        EXPECT_EQ (p->name, p->name.toUpperCase());
        // insert reports false for a name already seen, which catches duplicate preset names.
        EXPECT_TRUE (seenNames.insert (p->name).second) << p->name;
        uncategorised += p->categories.empty() ? 1 : 0;
        for (const auto& c : p->categories)
        {
            EXPECT_EQ (browserCategories.count (c), 1u) << p->name << ": " << c;
            seenCategories.insert (c);
        }
    }
    EXPECT_EQ (seenCategories, browserCategories);
    EXPECT_EQ (uncategorised, uncategorisedCount);

    // Every preset loads.
    for (auto* p : factory->presets)
    {
        const int before = delegate.applyCount;
        EXPECT_TRUE (m.loadPreset (p)) << p->name;
        // Each successful load must apply the state exactly once, for example applyCount going
        // from 4 to 5.
        EXPECT_EQ (delegate.applyCount, before + 1) << p->name;
    }
}

TEST (FactoryLibrary, SourceFilesAreInTheWritersLayout)
{
    // resources/presets is looked up two folders above the folder that testData gives for an empty
    // name.
    const auto folder = PresetFixtures::testData ("").getParentDirectory().getParentDirectory().getChildFile ("resources/presets");
    ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();
    // The false flag limits the search to the folder itself and does not look in subfolders.
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.ptprs");
    ASSERT_EQ (files.size(), factoryPresetCount);
    int uncategorised = 0;
    for (const auto& f : files)
    {
        const auto text = f.loadFileAsString();
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plist version=\"1.0\">\r\n")) << f.getFileName();
        // Removing every CRLF must leave no bare LF behind, so every line has to end in CRLF.
        EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << f.getFileName();
        EXPECT_TRUE (text.endsWith ("</plist>\r\n")) << f.getFileName();
        EXPECT_NE (CheckedXml::parse (text), nullptr) << f.getFileName();
        uncategorised += readCategoriesFromFile (f).empty() ? 1 : 0;
    }
    EXPECT_EQ (uncategorised, uncategorisedCount);
}
