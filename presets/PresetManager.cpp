#include "presets/PresetManager.h"

PresetManager::PresetManager (juce::String fileExtension, const void*, size_t, juce::String defaultPresetName, PresetParser* p)
    : extension (std::move (fileExtension)), defaultName (std::move (defaultPresetName)), parser (p)
{
}

PresetManager::~PresetManager() = default;

void PresetManager::initialise (PresetManagerDelegate* d, DSPKernel*, juce::ValueTree)
{
    delegate = d;
}

void PresetManager::processPendingRescan() noexcept
{
    // The rescan itself runs on the message thread; the audio thread only looks.
    (void) rescanPending.load (std::memory_order_relaxed);
}

void PresetManager::saveFavourites()
{
}
