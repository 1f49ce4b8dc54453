// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetListing.h"

#include "presets/FactoryArchive.h"
#include "presets/PresetFolders.h"
#include "presets/PresetManager.h"

#include <map>
#include <set>

namespace
{
/** Category to preset names, in order; "(no category)" for presets without one. */
using Grouped = std::map<juce::String, std::set<juce::String>>;

juce::String describeGroup (const juce::String& heading, const Grouped& grouped)
{
    juce::String text = heading + "\n";
    if (grouped.empty())
        text << "  (none)\n";
    for (const auto& [category, names] : grouped)
    {
        text << "  " << category << "\n";
        for (const auto& name : names)
            text << "    " << name << "\n";
    }
    return text;
}
} // namespace

namespace PresetListing
{
juce::String describe()
{
    const auto archive = getFactoryArchive();
    // No default preset name: nothing is loaded, and no delegate is needed to list.
    PresetManager manager ("ptprs", archive.data, archive.size, {}, nullptr);
    manager.initialise (nullptr, nullptr, {});
    // The category scan reads the categories of presets found on disk.
    for (auto& task : manager.backgroundTasks)
        task.wait();

    Grouped factory, user;
    {
        const juce::ScopedLock lock (manager.presetLock);
        for (const auto& preset : manager.presets)
        {
            // The library shows names in capitals; the file's own name reads better and loads alike.
            juce::String name;
            Grouped* group = nullptr;
            if (preset->source == PresetSource::Archive && manager.archiveZip != nullptr)
            {
                const auto* entry = manager.archiveZip->getEntry (preset->archiveIndex);
                name = juce::File::createFileWithoutCheckingPath ("/" + entry->filename).getFileNameWithoutExtension();
                group = &factory;
            }
            else if (preset->source == PresetSource::User)
            {
                name = preset->file.getFileNameWithoutExtension();
                group = &user;
            }
            if (group == nullptr)
                continue;
            if (preset->categories.empty())
                (*group)["(no category)"].insert (name);
            for (const auto& category : preset->categories)
                (*group)[category].insert (name);
        }
    }

    const auto userFolder = getUserFolder ("Presets");
    return describeGroup ("Factory presets (built in; their sources are resources/presets/ in the source tree)", factory)
           + describeGroup ("User presets ("
                                + (userFolder == juce::File() ? juce::String ("no user preset folder yet")
                                                              : "in " + userFolder.getFullPathName())
                                + ")",
                            user);
}
} // namespace PresetListing
