// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/params/Parameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

/** The base of the drawing views that containers place: the accent colour and the dimmed
    flag that the owning container writes. Writing either repaints nothing; the view
    shows the change at its next repaint. */
class UIView : public juce::Component
{
public:
    UIView() = default;
    ~UIView() override = default;

    static constexpr juce::uint32 defaultAccent = 0xff00b8f8;

    bool dimmed = false;
    juce::Colour accentColour { defaultAccent };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIView)
};

/** One parameter's range and id, as a view maps positions to plain values. */
struct ParameterAxis
{
    float minimum = 0.0f;
    float maximum = 1.0f;
    std::string parameterId;

    /** (value - minimum) / (maximum - minimum), not clamped; 0 for an empty range. */
    float toProportion (float value) const noexcept
    {
        const auto span = maximum - minimum;
        return span != 0.0f ? (value - minimum) / span : 0.0f;
    }

    float fromProportion (float proportion) const noexcept { return minimum + proportion * (maximum - minimum); }
};

/** The axis of a parameter description: its minimum, maximum and id. */
inline ParameterAxis makeParameterAxis (const Parameter& parameter)
{
    return { parameter.minimum, parameter.maximum, parameter.id };
}

/** Writes a plain value to a host parameter, telling the host only when it changes
    (null parameters are skipped). */
inline void assignPlainValue (juce::RangedAudioParameter* parameter, float plain)
{
    if (parameter == nullptr)
        return;

    const auto normalised = parameter->convertTo0to1 (plain);
    if (parameter->getValue() != normalised)
        parameter->setValueNotifyingHost (normalised);
}

/** Starts a new undo step on the state's undo manager, when it has one. */
inline void beginUndoStep (juce::AudioProcessorValueTreeState* state)
{
    if (state != nullptr && state->undoManager != nullptr)
        state->undoManager->beginNewTransaction();
}
