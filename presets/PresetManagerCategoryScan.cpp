// The background task that gives presets read from disk their categories.
#include "presets/PresetManager.h"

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

        if (source != PresetSource::Archive)
        {
            // The file is read without the lock; the list may change meanwhile. A large file
            // must not hold up the destructor, so the stop is asked while it is read.
            const auto stopping = [this] { return ! keepRunning.load(); };
            auto categories = file == juce::File() ? std::vector<juce::String>() : readCategoriesFromFile (file, stopping);
            if (stopping())
                return;
            const juce::ScopedLock sl (presetLock);
            if (isListed (preset) && preset->file == file)
                preset->categories = std::move (categories);
        }

        if (categoryScanVisits != nullptr)
            ++*categoryScanVisits;

        // The pause keeps the scan light; the destructor's signal cuts it short.
        stopSignal.wait (4);
        if (! keepRunning)
            return;
    }
}
