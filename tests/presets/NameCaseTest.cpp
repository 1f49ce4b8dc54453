// SPDX-License-Identifier: GPL-3.0-or-later
// Fences names whose upper case depended on the host's locale, which broke favourites and name matching between hosts.
#include "ManagerFixture.h"
#include "presets/PresetFileNames.h"

#include <clocale>

namespace
{
/** Runs the body under each locale a host might set that this machine has. */
void underEachLocale (const std::function<void (const char*)>& body)
{
    // The name is copied because later setlocale calls may overwrite the string it points to.
    const juce::String previous (std::setlocale (LC_ALL, nullptr));
    // The Turkish locale is included because there 'i' upper-cases to a dotted capital, which is
    // what the "idee" case guards against.
    for (const char* name : { "C", "C.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "tr_TR.UTF-8" })
        if (std::setlocale (LC_ALL, name) != nullptr)
            body (name);
    std::setlocale (LC_ALL, previous.toRawUTF8());
}

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

TEST (NameCase, UpperCaseOfFileNamesIsTheSameUnderEveryLocale)
{
    struct Case
    {
        const char* file;
        const char* shown;
    };
    // The expected names keep ß as it is.
    const Case cases[] = {
        { "ärger.ptprs", "ÄRGER" },
        { "straße.ptprs", "STRAßE" },
        { "αβγ.ptprs", "ΑΒΓ" },
        { "żółw.ptprs", "ŻÓŁW" },
        { "idee.ptprs", "IDEE" },
        { "çà et là.ptprs", "ÇÀ ET LÀ" },
    };
    underEachLocale ([&] (const char* locale) {
        for (const auto& c : cases)
            EXPECT_EQ (presetNameFromFile (juce::File ("/tmp").getChildFile (utf8 (c.file))), utf8 (c.shown))
                << c.file << " under " << locale; });
}

TEST_F (ManagerTest, NonAsciiNamesMatchAndKeepTheirFavouritesUnderEveryLocale)
{
    userPresets().createDirectory();
    userPresets().getChildFile (utf8 ("ärger.ptprs")).replaceWithText (presetText ({}, 1.0));
    underEachLocale ([&] (const char* locale) {
        // The favourite is stored before each create so that every locale restores it from the
        // same text.
        delegate.storedFavourites = utf8 ("USER/ÄRGER\n");
        auto& m = create();
        auto* preset = find (utf8 ("ÄRGER"));
        ASSERT_NE (preset, nullptr) << locale;
        EXPECT_TRUE (preset->favourite) << locale;
        EXPECT_TRUE (m.userPresetExists (utf8 ("Ärger"))) << locale;
        // Matching ignores case in both directions: a mixed-case name for exists, a lower-case one
        // for selecting and a partial upper-case one for search.
        EXPECT_TRUE (m.selectPresetByName (utf8 ("ärger"), false)) << locale;
        m.searchText = utf8 ("ÄRG");
        EXPECT_EQ (m.getFilteredPresets().size(), 1u) << locale;
        // Each manager is destroyed before the locale changes.
        manager.reset(); });
}
