#include "PluginHost.h"

namespace PluginHost
{
std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& pluginPath, double sampleRate, int blockSize,
                                                 juce::String& error)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    const bool isVst3 = pluginPath.hasFileExtension ("vst3");
    const juce::String formatName = isVst3 ? "VST3" : "LV2";

    for (int i = 0; i < formats.getNumFormats(); ++i)
    {
        auto* format = formats.getFormat (i);
        if (format->getName() != formatName)
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        if (isVst3)
        {
            format->findAllTypesForFile (found, pluginPath.getFullPathName());
        }
        else
        {
            // JUCE's LV2 host reads no LV2_PATH; it only sees bundles in the folders it is given.
            const juce::FileSearchPath searchPath (pluginPath.getParentDirectory().getFullPathName());
            for (const auto& id : format->searchPathsForPlugins (searchPath, true, false))
                format->findAllTypesForFile (found, id);
        }

        for (auto* description : found)
        {
            if (! isVst3 && description->name != "Dorvik Kalune")
                continue;
            juce::String message;
            auto instance = formats.createPluginInstance (*description, sampleRate, blockSize, message);
            if (instance != nullptr)
            {
                enableAllBuses (*instance);
                instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
                instance->prepareToPlay (sampleRate, blockSize);
                return instance;
            }
            error = message;
        }
    }

    if (error.isEmpty())
        error = "no " + formatName + " plug-in found at " + pluginPath.getFullPathName();
    return nullptr;
}

void enableAllBuses (juce::AudioPluginInstance& instance)
{
    // setPlayConfigDetails would switch the auxiliary buses off again.
    instance.enableAllBuses();
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& idOrName)
{
    for (auto* parameter : instance.getParameters())
    {
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == idOrName)
                return parameter;
        if (parameter->getName (256) == idOrName)
            return parameter;
    }
    return nullptr;
}
} // namespace PluginHost
