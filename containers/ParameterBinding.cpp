// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/ParameterBinding.h"

#include "core/params/Parameter.h"
#include "core/processor/PluginProcessor.h"

DSPKernel* findKernel (juce::AudioProcessorValueTreeState& state)
{
    // Only the plug-in's own processor has a kernel; any other processor gives null.
    if (auto* processor = dynamic_cast<PluginProcessor*> (&state.processor))
        return &processor->getKernel();
    return nullptr;
}

const std::atomic<float>* findDisplayValues (juce::AudioProcessorValueTreeState& state, const ParameterBase* slot)
{
    if (slot == nullptr)
        return nullptr;
    // Display values are looked up by the slot's index, not its id.
    if (auto* kernel = findKernel (state))
        return kernel->getDisplayValues (slot->index);
    return nullptr;
}

juce::RangedAudioParameter* findHostParameter (juce::AudioProcessorValueTreeState& state, const ParameterBase* slot)
{
    return slot != nullptr ? state.getParameter (juce::String (slot->id)) : nullptr;
}

float currentPlainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

bool writeAsGesture (juce::AudioProcessorValueTreeState* state, juce::RangedAudioParameter* parameter, float plain)
{
    if (parameter == nullptr)
        return false;

    const auto& range = parameter->getNormalisableRange();
    // The plain value is snapped to a legal value before normalising, so a value off the range's
    // steps is compared and written as its nearest legal neighbour.
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue (plain));
    // Exact equality of the normalised values: a write that changes nothing opens no undo step and
    // sends no gesture.
    if (parameter->getValue() == normalised)
        return false;

    // A step of its own, so the write never merges into the user's previous one.
    if (state != nullptr && state->undoManager != nullptr)
        state->undoManager->beginNewTransaction();

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
    return true;
}

std::vector<std::string> valueTexts (const Parameter& parameter)
{
    std::vector<std::string> texts;
    if (parameter.valueNames.empty() && parameter.choiceText == nullptr)
        return texts;
    // Both ends are included: a minimum of 0 and a maximum of 2 give three texts.
    for (int i = (int) parameter.minimum; i <= (int) parameter.maximum; ++i)
        texts.push_back (parameter.getText ((float) i));
    return texts;
}

//==============================================================================
StateListenerRegistration::StateListenerRegistration (juce::AudioProcessorValueTreeState::Listener& l)
    : listener (l)
{
}

StateListenerRegistration::~StateListenerRegistration()
{
    detach();
}

void StateListenerRegistration::listen (juce::AudioProcessorValueTreeState& newState, const juce::String& id)
{
    // Moving to another state first removes every id registered on the old one, so registrations
    // never span two states.
    if (state != nullptr && state != &newState)
        detach();
    state = &newState;
    // A repeated id is ignored, so the listener is never added twice for it.
    if (ids.contains (id))
        return;
    ids.add (id);
    state->addParameterListener (id, &listener);
}

juce::RangedAudioParameter* StateListenerRegistration::bind (juce::AudioProcessorValueTreeState& newState,
                                                             const ParameterBase& slot)
{
    const juce::String id (slot.id);
    listen (newState, id);
    auto* hostParameter = newState.getParameter (id);
    if (hostParameter != nullptr)
        listener.parameterChanged (id, currentPlainValue (*hostParameter));
    return hostParameter;
}

void StateListenerRegistration::detach()
{
    if (state != nullptr)
        for (auto& id : ids)
            state->removeParameterListener (id, &listener);
    // Clearing the ids lets a later listen register them again.
    ids.clear();
    state = nullptr;
}
