// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

class DSPKernel;
class ParameterBase;
class Parameter;

/** The kernel behind a parameter state, when the state's processor is the plug-in's
    (null for other processors, as in tests with a plain processor). */
DSPKernel* findKernel (juce::AudioProcessorValueTreeState& state);

/** The kernel's display values of a slot: read only here, written by the audio thread
    while an editor is open. Null when the slot has none or there is no kernel. */
const std::atomic<float>* findDisplayValues (juce::AudioProcessorValueTreeState& state, const ParameterBase* slot);

/** The state's host parameter for a slot's id, or null. */
juce::RangedAudioParameter* findHostParameter (juce::AudioProcessorValueTreeState& state, const ParameterBase* slot);

/** The host parameter's current plain value. */
float currentPlainValue (const juce::RangedAudioParameter& parameter);

/** A discrete user write (switch, radio, list pick, curve or step): when the value (snapped
    to the range) differs from the current one, begins a new undo step and sends the value
    to the host as one complete gesture (begin, set, end), so hosts record touch
    automation. Nothing at all happens for an unchanged value. True when it wrote. */
bool writeAsGesture (juce::AudioProcessorValueTreeState* state, juce::RangedAudioParameter* parameter, float plain);

/** Parameter texts of the integer values from the minimum (truncated) to the maximum, when
    the parameter has value names or a choice-text function; else empty. */
std::vector<std::string> valueTexts (const Parameter& parameter);

/** Registers one listener for parameter ids of one state and removes every registration
    when destroyed (or on detach). Keep it as the owner's last member, so it goes first and
    no callback reaches members already destroyed. */
class StateListenerRegistration
{
public:
    explicit StateListenerRegistration (juce::AudioProcessorValueTreeState::Listener& listener);
    ~StateListenerRegistration();

    /** Listens to id on state (once per id). */
    void listen (juce::AudioProcessorValueTreeState& state, const juce::String& id);
    /** Listens to the slot's id and tells the listener the current plain value at once, so
        the first refresh shows it. Returns the state's host parameter (null without one). */
    juce::RangedAudioParameter* bind (juce::AudioProcessorValueTreeState& state, const ParameterBase& slot);
    void detach();

    juce::AudioProcessorValueTreeState* getState() const noexcept { return state; }
    bool isAttached() const noexcept { return state != nullptr; }

private:
    juce::AudioProcessorValueTreeState::Listener& listener;
    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::StringArray ids;

    JUCE_DECLARE_NON_COPYABLE (StateListenerRegistration)
};
