#pragma once

#include <juce_core/juce_core.h>

/** Downloads preset packs one after another on its own thread. */
class PresetDownloadQueue : public juce::Thread
{
public:
    PresetDownloadQueue() : juce::Thread ("PresetDownloadQueue") {}
    ~PresetDownloadQueue() override { stopThread (4000); }

    void run() override {}
};
