// The background task that gives presets read from disk their categories.
#include "presets/PresetManager.h"

#include <chrono>

void PresetManager::scanPresetCategories()
{
    // Stored categories change what a category filter lets through, so the editor is told to
    // rebuild its list; at most once per noticeInterval while the scan runs, since a rebuild
    // per preset would keep the message thread busy for the whole scan, and once more at the
    // end for what arrived after the last notice.
    using Clock = std::chrono::steady_clock;
    const auto noticeInterval = std::chrono::milliseconds (250);
    auto lastNotice = Clock::now();
    bool unannounced = false;
    const auto announce = [&] {
        presetListChanged = true;
        unannounced = false;
        lastNotice = Clock::now();
        if (categoryScanNotices != nullptr)
            ++*categoryScanNotices;
    };

    for (size_t position = 0;; ++position)
    {
        Preset* preset = nullptr;
        PresetSource source;
        juce::File file;
        {
            const juce::ScopedLock sl (presetLock);
            if (position >= presets.size())
            {
                if (unannounced)
                    announce();
                return;
            }
            preset = presets[position].get();
            source = preset->source;
            file = preset->file;
        }

        if (source != PresetSource::Archive)
        {
            // The file is read without the lock; the list may change meanwhile. A large file
            // must not hold up the destructor, so the stop is asked while it is read.
            const auto stopping = [this] { return ! keepRunning.load(); };
            auto categories = file == juce::File() ? std::vector<juce::String>() : readCategoriesFromFile (file, stopping);
            if (stopping())
                return;
            const juce::ScopedLock sl (presetLock);
            if (isListed (preset) && preset->file == file && preset->categories != categories)
            {
                preset->categories = std::move (categories);
                unannounced = true;
            }
        }
        if (unannounced && Clock::now() - lastNotice >= noticeInterval)
            announce();

        if (categoryScanVisits != nullptr)
            ++*categoryScanVisits;

        // The pause keeps the scan light; the destructor's signal cuts it short.
        stopSignal.wait (4);
        if (! keepRunning)
            return;
    }
}
