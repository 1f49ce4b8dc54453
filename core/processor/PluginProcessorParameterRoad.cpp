// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter road after the host layout: random values as one undo step, and pending
// host changes sent as complete gestures.
#include "core/processor/PluginProcessor.h"

#include "core/params/Parameter.h"
#include "core/params/ParameterList.h"

void PluginProcessor::randomiseParameters()
{
    // One transaction: a single undo takes back every value set below.
    undoManager.beginNewTransaction();

    for (const auto& [parameter, value] : kernel->randomParameterValues())
    {
        auto* hostParameter = parameterState.getParameter (juce::String (parameter->id));
        if (hostParameter == nullptr)
            continue;

        const auto& range = hostParameter->getNormalisableRange();
        const float current = range.convertFrom0to1 (hostParameter->getValue());
        if (juce::approximatelyEqual (current, value))
            continue;

        hostParameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    }
}

void PluginProcessor::timerCallback()
{
    queueSwitchResends();
    auto* list = kernel->getParameterList();
    for (const auto& [index, plainValue] : pendingHostChanges)
    {
        // An exception here would escape a timer on the host's message thread.
        if (list == nullptr || index < 0 || index >= list->getNumSlots())
            continue;

        const auto& id = list->getSlot (index).id;
        auto* hostParameter = parameterState.getParameter (juce::String (id));
        if (hostParameter == nullptr)
            continue;

        const auto& range = hostParameter->getNormalisableRange();
        hostParameter->beginChangeGesture();
        hostParameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
        hostParameter->endChangeGesture();
    }
    pendingHostChanges.clear();
}
