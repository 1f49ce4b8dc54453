// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Loads a built plug-in exactly as a JUCE-based host does: through the format's
    plug-in list and AudioPluginFormatManager. */
namespace PluginHost
{
/** pluginPath: a .vst3 bundle, or an LV2 bundle folder. Exactly that bundle is loaded: an
    LV2 is found by the URI its own manifest declares, and the binary that ends up loaded
    must be the bundle's own, whatever copies with the same URI are installed elsewhere.
    lv2Uri picks one plug-in of an LV2 bundle that declares several (empty: the bundle must
    declare exactly one). Returns null and fills error on failure. */
std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& pluginPath, double sampleRate, int blockSize,
                                                 juce::String& error, const juce::String& lv2Uri = {});

/** Enables every bus of the instance, in its default layout. */
void enableAllBuses (juce::AudioPluginInstance& instance);

/** Finds a host parameter by id or name; null when there is none. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& idOrName);
} // namespace PluginHost
