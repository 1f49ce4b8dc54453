// SPDX-License-Identifier: GPL-3.0-or-later
// The background task that gives presets read from disk their categories.
#include "presets/PresetManager.h"

#include <algorithm>
#include <chrono>

namespace
{
// Stored categories change what a category filter lets through, so the editor is told to
// rebuild its list; at most once per interval while a scan runs, since a rebuild per preset
// would keep the message thread busy for the whole scan, and once more at its end for what
// arrived after the last notice.
class CategoryNotices
{
public:
    CategoryNotices (std::atomic<bool>& listChangedToRaise, std::atomic<int>* noticeCounter)
        : listChanged (listChangedToRaise), counter (noticeCounter)
    {
    }

    void stored()
    {
        unannounced = true;
        if (Clock::now() - lastNotice >= interval)
            announce();
    }

    void finished()
    {
        if (unannounced)
            announce();
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto interval = std::chrono::milliseconds (250);

    void announce()
    {
        listChanged = true;
        unannounced = false;
        lastNotice = Clock::now();
        if (counter != nullptr)
            ++*counter;
    }

    std::atomic<bool>& listChanged;
    std::atomic<int>* counter;
    Clock::time_point lastNotice = Clock::now();
    bool unannounced = false;
};
} // namespace

bool PresetManager::readCategoriesOf (Preset* preset, const juce::File& file, bool& changed)
{
    // The file is read without the lock; the list may change meanwhile. A large file must not
    // hold up the destructor, so the stop is asked while it is read.
    const auto stopping = [this] { return ! keepRunning.load(); };
    auto categories = file == juce::File() ? std::vector<juce::String>() : readCategoriesFromFile (file, stopping);
    if (stopping())
        return false;
    {
        const juce::ScopedLock sl (presetLock);
        if (isListed (preset) && preset->file == file && preset->categories != categories)
        {
            preset->categories = std::move (categories);
            changed = true;
        }
    }

    if (categoryScanVisits != nullptr)
        ++*categoryScanVisits;

    // The pause keeps the scan light; the destructor's signal cuts it short.
    stopSignal.wait (4);
    return keepRunning.load();
}

void PresetManager::scanPresetCategories()
{
    CategoryNotices notices (presetListChanged, categoryScanNotices);
    for (size_t position = 0;; ++position)
    {
        Preset* preset = nullptr;
        PresetSource source;
        juce::File file;
        {
            const juce::ScopedLock sl (presetLock);
            if (position >= presets.size())
            {
                notices.finished();
                return;
            }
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
        bool changed = false;
        if (! readCategoriesOf (preset, file, changed))
            return;
        if (changed)
            notices.stored();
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
        CategoryNotices notices (presetListChanged, categoryScanNotices);
        for (const auto& [preset, file] : work)
        {
            bool changed = false;
            if (! readCategoriesOf (preset, file, changed))
                return;
            if (changed)
                notices.stored();
        }
        notices.finished();
    }));
}
