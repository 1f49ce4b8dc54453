// The host's view of the parameter list and the road from a host change to the kernel.
#include "core/processor/PluginProcessor.h"

#include "core/params/ParameterList.h"

#include <cmath>

namespace
{
/** Normalised positions of a curved range lie on a grid of 0.001. */
float onGrid (float normalised)
{
    return std::round (normalised / 0.001f) * 0.001f;
}

juce::NormalisableRange<float> hostRange (const Parameter& p)
{
    if (p.toPlain == nullptr || p.toNormalised == nullptr)
        return { p.minimum, p.maximum, 0.0f, 1.0f, false };

    auto toPlain = p.toPlain;
    auto toNormalised = p.toNormalised;
    return { p.minimum, p.maximum,
             [toPlain] (float start, float end, float normalised) {
                 float v = onGrid (normalised);
                 toPlain (start, end, &v, 1);
                 return v;
             },
             [toNormalised] (float start, float end, float plain) {
                 float v = plain;
                 toNormalised (start, end, &v, 1);
                 return onGrid (v);
             },
             nullptr };
}

std::unique_ptr<juce::RangedAudioParameter> makeHostParameter (const Parameter& p)
{
    const juce::ParameterID id (p.id, 1);
    const auto* parameter = &p;
    auto toText = [parameter] (auto value, int) { return juce::String (parameter->getText ((float) value)); };
    // Typed text goes back through the inverse of the text the host shows.
    auto fromText = [parameter] (const juce::String& text) { return parameter->getValueForText (text.toStdString()); };

    switch (p.type)
    {
        case ParameterType::integer:
            return std::make_unique<juce::AudioParameterInt> (
                id, p.id, (int) p.minimum, (int) p.maximum, (int) p.defaultValue,
                juce::AudioParameterIntAttributes()
                    .withStringFromValueFunction (toText)
                    .withValueFromStringFunction ([fromText] (const juce::String& text) { return (int) fromText (text); }));
        case ParameterType::onOff:
            return std::make_unique<juce::AudioParameterBool> (id, p.id, p.defaultValue != 0.0f);
        default:
            return std::make_unique<juce::AudioParameterFloat> (
                id, p.id, hostRange (p), p.defaultValue,
                juce::AudioParameterFloatAttributes()
                    .withStringFromValueFunction (toText)
                    .withValueFromStringFunction (fromText));
    }
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    if (auto* list = kernel->getParameterList())
        for (auto* p : list->getParameters())
            layout.add (makeHostParameter (*p));
    return layout;
}

void PluginProcessor::registerParameterListeners()
{
    auto* list = kernel->getParameterList();
    if (list == nullptr)
        return;

    for (auto* p : list->getParameters())
    {
        parameterState.addParameterListener (p->id, this);
        kernel->setParameterValue (p->index, p->defaultValue, kernel->controlBlock);
    }
}

void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    auto* list = kernel->getParameterList();
    if (list == nullptr)
        return;

    // Host automation may call this on the audio thread: compare in place rather than
    // building a std::string key, which could allocate.
    for (auto* p : list->getParameters())
    {
        if (parameterID == p->id.c_str())
        {
            kernel->setParameterValue (p->index, newValue, kernel->controlBlock);
            break;
        }
    }

    // Every change counts, whatever its origin; a preset load clears the flag afterwards.
    if (presetManager != nullptr)
    {
        presetManager->presetModified = true;
        presetManager->currentPresetChanged = true;
    }
}

float PluginProcessor::getParameterValue (int index) const
{
    auto* list = kernel->getParameterList();
    if (list == nullptr)
        throw std::out_of_range ("no parameter list");

    const auto& slot = list->getSlot (index);
    if (auto* value = parameterState.getRawParameterValue (slot.id))
        return value->load();
    return 0.0f;
}
