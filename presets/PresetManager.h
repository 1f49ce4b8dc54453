#pragma once

#include "presets/PresetManagerDelegate.h"
#include "presets/PresetParser.h"

#include <atomic>
#include <memory>

class DSPKernel;

/** The preset library of one plug-in instance. */
class PresetManager
{
public:
    PresetManager (juce::String fileExtension, const void* factoryArchive, size_t factoryArchiveSize,
                   juce::String defaultPresetName, PresetParser* parser);
    virtual ~PresetManager();

    void initialise (PresetManagerDelegate* delegate, DSPKernel* kernel, juce::ValueTree state);

    /** Called at the start of every audio block: only tests a flag, never blocks. */
    void processPendingRescan() noexcept;

    void saveFavourites();

    std::atomic<bool> presetModified { false };
    std::atomic<bool> currentPresetChanged { false };
    std::atomic<bool> presetListChanged { false };

protected:
    juce::String extension;
    juce::String defaultName;
    std::unique_ptr<PresetParser> parser;
    PresetManagerDelegate* delegate = nullptr;
    std::atomic<bool> rescanPending { false };
};
