// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PresetFixtures.h"
#include "presets/PresetFolders.h"
#include "presets/PresetManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

/** True once the condition holds; false when it still does not after five seconds. */
inline bool waitFor (const std::function<bool()>& condition)
{
    // 500 checks with 10 ms sleeps come to about five seconds.
    for (int i = 0; i < 500; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    // One last check runs after the final sleep.
    return condition();
}

/** The processor's side of the manager, kept in memory. */
struct FakeDelegate : public PresetManagerDelegate
{
    void applyPresetState (juce::ValueTree s) override
    {
        // ValueTree copies share their data, so a deep copy keeps the tree the manager passed in
        // from changing along with this state.
        state = s.createCopy();
        ++applyCount;
    }
    void storeFavourites (juce::String text) override
    {
        storedFavourites = text;
        ++storeCount;
    }
    void restoreFavourites() override
    {
        ++restoreCount;
        // Nothing is restored before a manager is attached or while the stored text is empty.
        if (manager != nullptr && storedFavourites.isNotEmpty())
            manager->loadFavourites (storedFavourites);
    }
    ParameterList* getParameterList() override { return nullptr; }
    // The manager gets a deep copy, so its saved state does not follow later edits to this state.
    juce::ValueTree copyCurrentState() override { return state.createCopy(); }

    PresetManager* manager = nullptr;
    juce::ValueTree state = PresetFixtures::makeDefaultState();
    juce::String storedFavourites;
    int applyCount = 0;
    int storeCount = 0;
    int restoreCount = 0;
};

/** A small ZIP archive built in memory, entries in the order added. */
struct ArchiveBuilder
{
    ArchiveBuilder& add (const juce::String& name, const juce::String& content = {})
    {
        // The true flag makes the stream keep its own copy of the bytes, since content may be a
        // temporary string.
        auto* stream = new juce::MemoryInputStream (content.toRawUTF8(), content.getNumBytesAsUTF8(), true);
        // Folder entries, whose names end in '/', use compression level 0 and files use level 9.
        // The fixed time makes the archive's bytes independent of the clock.
        builder.addEntry (stream, name.endsWithChar ('/') ? 0 : 9, name, juce::Time (2024, 0, 1, 0, 0));
        return *this;
    }
    juce::MemoryBlock build()
    {
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }
    juce::ZipFile::Builder builder;
};

inline juce::String presetText (std::initializer_list<const char*> categories, double outputGain)
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plist version=\"1.0\">\r\n  <dict>\r\n";
    // The Categories key is written only for a non-empty list, so {} yields an uncategorised
    // preset.
    if (categories.size() > 0)
    {
        text << "    <key>Categories</key>\r\n    <array>\r\n";
        for (auto* c : categories)
            text << "      <string>" << c << "</string>\r\n";
        text << "    </array>\r\n";
    }
    text << "    <key>OutputGain</key>\r\n    <real>" << outputGain << "</real>\r\n  </dict>\r\n</plist>\r\n";
    return text;
}

/** Temporary user and factory folders, a fake delegate and an archive; the manager is made on demand. */
struct ManagerTest : public ::testing::Test
{
    TempFolder temp;
    // The environment overrides point the manager at temp; being declared after temp, they are set
    // after it is made and undone before it goes.
    ScopedEnv userEnv { DK_USER_FOLDER_ENV, (temp / "user").getFullPathName() };
    ScopedEnv factoryEnv { DK_FACTORY_FOLDER_ENV, (temp / "factory").getFullPathName() };
    juce::MemoryBlock archive;
    FakeDelegate delegate;
    // Declared last, the manager is destroyed first, before the delegate and the archive it was
    // given.
    std::unique_ptr<PresetManager> manager;

    juce::File userPresets() const { return temp / "user" / "Presets"; }
    // The user folder's root is where older versions' loose presets are looked for.
    juce::File legacyFolder() const { return temp / "user"; }

    void writeUserPreset (const juce::String& fileName, std::initializer_list<const char*> categories = {}, double gain = 3.0)
    {
        userPresets().createDirectory();
        userPresets().getChildFile (fileName).replaceWithText (presetText (categories, gain));
    }

    void makeArchive()
    {
        archive = ArchiveBuilder()
                      .add ("Presets/")
                      .add ("Presets/Factory/")
                      .add ("Presets/Factory/Bright Tune.ptprs", presetText ({ "Tune" }, 1.0))
                      .add ("Presets/Factory/Arp Stack.ptprs", presetText ({ "harmonize", "midi" }, 2.0))
                      .add ("Presets/Factory/Plain.ptprs", presetText ({}, -3.0))
                      .build();
    }

    // The archive must be set before calling, because its data and size are passed at
    // construction. With init false, a test can set hooks before calling initialise.
    PresetManager& create (PresetSource source = PresetSource::Archive, bool init = true)
    {
        manager = std::make_unique<PresetManager> ("ptprs", archive.getData(), archive.getSize(), "Default", new PresetParser());
        manager->factorySource = source;
        // The delegate points at the new manager before initialise so its favourites restore
        // reaches it.
        delegate.manager = manager.get();
        if (init)
            manager->initialise (&delegate, nullptr, PresetFixtures::makeDefaultState());
        return *manager;
    }

    // This returns the first preset with the exact shown name, or nullptr if there is none.
    Preset* find (const juce::String& name)
    {
        for (auto& p : manager->presets)
            if (p->name == name)
                return p.get();
        return nullptr;
    }

    static std::vector<juce::String> names (const std::vector<Preset*>& list)
    {
        std::vector<juce::String> result;
        for (auto* p : list)
            result.push_back (p->name);
        return result;
    }

    std::vector<juce::String> allNames()
    {
        std::vector<juce::String> result;
        for (auto& p : manager->presets)
            result.push_back (p->name);
        return result;
    }
};

using Names = std::vector<juce::String>;
