// SPDX-License-Identifier: GPL-3.0-or-later
// The host's view of the parameter list and the road from a host change to the kernel.
#include "core/processor/PluginProcessor.h"

#include "core/params/ParameterList.h"

#include <atomic>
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
    const auto toPlain = p.toPlain;
    const auto toNormalised = p.toNormalised;
    const bool curved = toPlain != nullptr && toNormalised != nullptr;

    auto plainAt = [toPlain, curved] (float start, float end, float normalised) {
        if (! curved)
            return start + (end - start) * normalised;
        float v = normalised;
        toPlain (start, end, &v, 1);
        return v;
    };
    auto positionOf = [toNormalised, curved] (float start, float end, float plain) {
        if (! curved)
            return end != start ? (plain - start) / (end - start) : 0.0f;
        float v = plain;
        toNormalised (start, end, &v, 1);
        return onGrid (v);
    };

    // The grid point nearest the default stands for the default itself, so a host shows
    // the table's text there and a host resetting the parameter sends its exact value.
    const float defaultValue = p.defaultValue;
    const float defaultPosition = positionOf (p.minimum, p.maximum, defaultValue);
    return { p.minimum, p.maximum,
             [plainAt, curved, defaultValue, defaultPosition] (float start, float end, float normalised) {
                 const float position = curved ? onGrid (normalised) : normalised;
                 return position == defaultPosition ? defaultValue : plainAt (start, end, position);
             },
             [positionOf, defaultValue, defaultPosition] (float start, float end, float plain) {
                 return plain == defaultValue ? defaultPosition : positionOf (start, end, plain);
             },
             nullptr };
}

/** A switch is off or on: whatever value between a host sets, it reports exactly 0 or 1,
    and it asks for the exact value to be sent back to the host, which keeps its own copy. */
class OnOffParameter : public juce::AudioParameterBool,
                       private juce::AudioProcessorParameter::Listener
{
public:
    OnOffParameter (const juce::ParameterID& id, const juce::String& name, bool defaultValue)
        : juce::AudioParameterBool (id, name, defaultValue)
    {
        addListener (this);
    }

    ~OnOffParameter() override { removeListener (this); }

    float getValue() const override { return get() ? 1.0f : 0.0f; }

    /** True once after a value other than exactly 0 or 1 arrived. Any thread. */
    bool takeResendRequest() noexcept { return resendRequested.exchange (false); }

private:
    void parameterValueChanged (int, float newValue) override
    {
        if (newValue != 0.0f && newValue != 1.0f)
            resendRequested = true;
    }

    void parameterGestureChanged (int, bool) override {}

    std::atomic<bool> resendRequested { false };
};

/** A whole-number or choice parameter, which hosts show as steps rather than as a
    continuous knob. */
class SteppedParameter : public juce::AudioParameterInt
{
public:
    SteppedParameter (const juce::ParameterID& id, const juce::String& name, int minimum, int maximum, int defaultValue,
                      const juce::AudioParameterIntAttributes& attributes, bool shownAsSteps)
        : juce::AudioParameterInt (id, name, minimum, maximum, defaultValue, attributes), stepped (shownAsSteps)
    {
    }

    bool isDiscrete() const override { return stepped; }

private:
    const bool stepped;
};

std::unique_ptr<juce::RangedAudioParameter> makeHostParameter (const Parameter& p, bool stepped)
{
    const juce::ParameterID id (p.id, 1);
    const auto* parameter = &p;
    auto toText = [parameter] (auto value, int) { return juce::String (parameter->getText ((float) value)); };
    // Typed text goes back through the inverse of the text the host shows.
    auto fromText = [parameter] (const juce::String& text) { return parameter->getValueForText (text.toStdString()); };

    switch (p.type)
    {
        case ParameterType::integer:
            return std::make_unique<SteppedParameter> (
                id, p.id, (int) p.minimum, (int) p.maximum, (int) p.defaultValue,
                juce::AudioParameterIntAttributes()
                    .withStringFromValueFunction (toText)
                    .withValueFromStringFunction ([fromText] (const juce::String& text) { return (int) fromText (text); }),
                stepped);
        case ParameterType::onOff:
            return std::make_unique<OnOffParameter> (id, p.id, p.defaultValue != 0.0f);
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
    // JUCE 7.0.5's LV2 wrapper writes a stepped port's scale points as normalised values
    // on a port whose range is the plain one, so a host snapping to them would set the
    // wrong values: in an LV2 the steps stay unmarked.
    const bool stepped = wrapperType != wrapperType_LV2;
    if (auto* list = kernel->getParameterList())
        for (auto* p : list->getParameters())
            layout.add (makeHostParameter (*p, stepped));
    return layout;
}

void PluginProcessor::registerParameterListeners()
{
    auto* list = kernel->getParameterList();
    if (list == nullptr)
        return;

    for (auto* p : list->getParameters())
    {
        slotListeners.push_back (std::make_unique<SlotListener> (*this, p->index));
        parameterState.addParameterListener (p->id, slotListeners.back().get());
        kernel->setParameterValue (p->index, p->defaultValue, kernel->controlBlock);
        if (auto* onOff = dynamic_cast<OnOffParameter*> (parameterState.getParameter (p->id)))
            switchParameters.emplace_back (p->index, onOff);
    }
}

void PluginProcessor::parameterChanged (int index, float newValue)
{
    auto* list = kernel->getParameterList();
    if (list == nullptr)
        return;

    if (index >= 0 && index < list->getNumSlots() && list->getParameter (index) != nullptr)
        kernel->setParameterValue (index, newValue, kernel->controlBlock);

    // A slot the latency follows (RealTime): the host hears of it now, not a block later.
    // Every block checks the latency anyway, so other changes skip the question.
    if (kernel->changesLatency (index))
        updateLatency();

    // Every change counts, whatever its origin; a preset load clears the flag afterwards.
    if (presetManager != nullptr)
    {
        presetManager->presetModified = true;
        presetManager->currentPresetChanged = true;
    }
}

void PluginProcessor::queueSwitchResends()
{
    for (const auto& [index, parameter] : switchParameters)
        if (static_cast<OnOffParameter*> (parameter)->takeResendRequest())
            pendingHostChanges[index] = parameter->getValue();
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
