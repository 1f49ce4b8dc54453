// The host's view of the parameter list and the road from a host change to the kernel.
#include "core/processor/PluginProcessor.h"

#include "core/params/ParameterList.h"

juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    return {};
}

void PluginProcessor::registerParameterListeners()
{
}

void PluginProcessor::parameterChanged (const juce::String&, float)
{
}

float PluginProcessor::getParameterValue (int index) const
{
    return kernel->getParameterValue (index);
}
