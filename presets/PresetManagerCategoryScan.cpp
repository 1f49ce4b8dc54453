// The background task that gives presets read from disk their categories.
#include "presets/PresetManager.h"

#include <algorithm>
#include <chrono>

bool PresetManager::readCategoriesOf (Preset* preset, const juce::File& file)
{
    // The file is read without the lock; the list may change meanwhile. A large file must not
    // hold up the destructor, so the stop is asked while it is read.
    const auto stopping = [this] { return ! keepRunning.load(); };
    auto categories = file == juce::File() ? std::vector<juce::String>() : readCategoriesFromFile (file, stopping);
    if (stopping())
        return false;
    {
        const juce::ScopedLock sl (presetLock);
        if (isListed (preset) && preset->file == file)
            preset->categories = std::move (categories);
    }

    if (categoryScanVisits != nullptr)
        ++*categoryScanVisits;

    // The pause keeps the scan light; the destructor's signal cuts it short.
    stopSignal.wait (4);
    return keepRunning.load();
}

void PresetManager::scanPresetCategories()
{
    for (size_t position = 0;; ++position)
    {
        Preset* preset = nullptr;
        PresetSource source;
        juce::File file;
        {
            const juce::ScopedLock sl (presetLock);
            if (position >= presets.size())
                return;
            preset = presets[position].get();
            source = preset->source;
            file = preset->file;
        }

        if (source == PresetSource::Archive)
        {
            if (categoryScanVisits != nullptr)
                ++*categoryScanVisits;
            stopSignal.wait (4);
            if (! keepRunning)
                return;
            continue;
        }
        if (! readCategoriesOf (preset, file))
            return;
    }
}

void PresetManager::scanCategoriesLater (std::vector<Preset*> added)
{
    const juce::ScopedLock sl (presetLock);
    if (added.empty() || ! keepRunning)
        return;
    // Tasks that ended are dropped, so a session of many downloads keeps a short list.
    backgroundTasks.erase (std::remove_if (backgroundTasks.begin(), backgroundTasks.end(),
                                           [] (const std::future<void>& task) {
                                               return ! task.valid()
                                                      || task.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
                                           }),
                           backgroundTasks.end());
    std::vector<std::pair<Preset*, juce::File>> work;
    work.reserve (added.size());
    for (auto* preset : added)
        work.emplace_back (preset, preset->file);
    backgroundTasks.push_back (std::async (std::launch::async, [this, work = std::move (work)] {
        for (const auto& [preset, file] : work)
            if (! readCategoriesOf (preset, file))
                return;
    }));
}
