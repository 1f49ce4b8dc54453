// SPDX-License-Identifier: GPL-3.0-or-later
// Fences lost favourites: names the favourites text cannot carry, stored lines dropped on unload, and instances overwriting each other's marks.
#include "ManagerFixture.h"

namespace
{
/** Several instances' delegates over one stored text, as the settings file is shared. */
struct SharedStoreDelegate : public FakeDelegate
{
    // The delegate holds a reference, so every delegate built over one string writes and reads the
    // same text. The string must outlive them all.
    explicit SharedStoreDelegate (juce::String& s)
        : store (s)
    {
    }
    // This replaces the whole stored text with the latest one and, unlike FakeDelegate, does not
    // count stores.
    void storeFavourites (juce::String text) override { store = text; }
    void restoreFavourites() override
    {
        // The manager is null until open sets it. An empty store is taken as nothing to restore.
        if (manager != nullptr && store.isNotEmpty())
            manager->loadFavourites (store);
    }
    juce::String& store;
};

struct Favourites : public ManagerTest
{
    juce::String store;

    std::unique_ptr<PresetManager> open (SharedStoreDelegate& d)
    {
        // This is the same construction as the fixture's create(), but it uses the caller's
        // delegate and leaves factorySource at its default.
        auto m = std::make_unique<PresetManager> ("ptprs", archive.getData(), archive.getSize(), "Default", new PresetParser());
        // The manager is set before initialise because the store's marks are expected right after
        // open returns, and restoring them needs the manager.
        d.manager = m.get();
        m->initialise (&d, nullptr, PresetFixtures::makeDefaultState());
        return m;
    }

    static Preset* named (PresetManager& m, const juce::String& name)
    {
        for (auto& p : m.presets)
            if (p->name == name)
                return p.get();
        return nullptr;
    }

    static Names favouritesOf (PresetManager& m)
    {
        Names result;
        for (auto& p : m.presets)
            if (p->favourite)
                result.push_back (p->name);
        return result;
    }

    static void mark (PresetManager& m, const juce::String& name, bool on)
    {
        // The name must exist among the manager's presets.
        named (m, name)->setFavourite (on);
        // Saving straight after each mark puts the change into the shared store at once.
        m.saveFavourites();
    }
};
} // namespace

TEST_F (Favourites, EveryAcceptedNameSurvivesTheRoundTrip)
{
    makeArchive();
    auto& m = create();
    // These names hold quotes, a backslash, a tab, a semicolon and non-ASCII letters, all of which
    // the favourites text must carry.
    const char* odd[] = { "12\" Mix", "\"Quoted\"", "Half \" Quote", "Back\\slash", "Tab\tless", "Semi;colon", "Ärger" };
    Names saved;
    for (auto* name : odd)
    {
        if (! m.saveUserPreset (juce::String::fromUTF8 (name), {}))
            continue; // a name the manager refuses needs no round trip
        // The name recorded is the one the manager shows, which may differ from the name typed,
        // and that is the name favourites use.
        saved.push_back (m.currentPreset->name);
    }
    // At least five of the seven names must be accepted for the test to mean anything.
    ASSERT_GE (saved.size(), 5u);

    for (const auto& name : saved)
        find (name)->setFavourite (true);
    find ("PLAIN")->setFavourite (true);
    find ("ARP STACK")->setFavourite (true);
    m.saveFavourites();
    const auto stored = delegate.storedFavourites;

    // The next load shows the same marks, and its unload stores the same text.
    manager.reset();
    // The stored text is handed to the new manager, as if the host reloaded its settings.
    delegate.storedFavourites = stored;
    create();
    auto expected = saved;
    expected.push_back ("PLAIN");
    expected.push_back ("ARP STACK");
    for (const auto& name : expected)
        EXPECT_TRUE (find (name)->favourite) << name;
    EXPECT_FALSE (find ("BRIGHT TUNE")->favourite);
    manager->saveFavourites();
    // Saving without changes must reproduce the text byte for byte.
    EXPECT_EQ (delegate.storedFavourites, stored);
}

TEST_F (Favourites, LinesThatCannotBeUsedAreNeverWrittenAway)
{
    makeArchive();
    // Only the first line names an installed preset. The others have too many slashes, an unclosed
    // quote, or name a pack that is not present.
    store = "FACTORY/PLAIN\nA/B/C\n\"unclosed\nSOMEPACK/NOT INSTALLED HERE\n";
    SharedStoreDelegate d (store);
    auto m = open (d);
    EXPECT_EQ (favouritesOf (*m), Names ({ "PLAIN" }));

    mark (*m, "ARP STACK", true);
    // After a save, the unusable lines are still present next to the new mark.
    for (const char* line : { "FACTORY/PLAIN", "FACTORY/ARP STACK", "A/B/C", "\"unclosed", "SOMEPACK/NOT INSTALLED HERE" })
        EXPECT_TRUE (juce::StringArray::fromLines (store).contains (line)) << line;
}

TEST_F (Favourites, InstancesKeepEachOthersMarks)
{
    makeArchive();
    // Three delegates share one store, standing for instances in one host.
    SharedStoreDelegate da (store), db (store), dc (store);
    auto a = open (da);
    auto b = open (db);

    mark (*a, "PLAIN", true);
    mark (*b, "ARP STACK", true);
    // Unloading stores again, in any order.
    a->saveFavourites();
    b->saveFavourites();
    a.reset();
    b.reset();

    auto c = open (dc);
    // c sees both a's and b's marks, listed in the manager's preset order.
    EXPECT_EQ (favouritesOf (*c), Names ({ "ARP STACK", "PLAIN" }));

    // An unmark in one instance is not undone by another that still showed the mark.
    SharedStoreDelegate de (store);
    auto e = open (de);
    // c clears PLAIN, while e, opened earlier, still shows it. The saves by e afterwards must not
    // bring PLAIN back.
    mark (*c, "PLAIN", false);
    mark (*e, "BRIGHT TUNE", true);
    e->saveFavourites();
    c->saveFavourites();
    c.reset();
    e.reset();
    SharedStoreDelegate df (store);
    auto f = open (df);
    EXPECT_EQ (favouritesOf (*f), Names ({ "ARP STACK", "BRIGHT TUNE" }));
}

TEST_F (Favourites, DeletingAMarkedUserPresetDropsItsLine)
{
    makeArchive();
    writeUserPreset ("Gone.ptprs");
    auto& m = create();
    find ("GONE")->setFavourite (true);
    find ("PLAIN")->setFavourite (true);
    m.saveFavourites();
    ASSERT_TRUE (m.deleteUserPreset (find ("GONE")));
    // Deleting the user preset leaves only PLAIN's line, in FOLDER/NAME form.
    EXPECT_EQ (delegate.storedFavourites, "FACTORY/PLAIN\n");
}
