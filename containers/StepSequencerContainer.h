// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/ParameterBinding.h"
#include "containers/UIContainer.h"

/** One step bar bound to one parameter: a vertical drag sets it, a click without a drag
    switches it between its minimum and maximum. Each press is one undo step and one host
    gesture. The listener only marks the step; the container's refresh repaints it. */
class StepSequencerStep : public UIContainer,
                          public juce::AudioProcessorValueTreeState::Listener
{
public:
    StepSequencerStep (ParameterBase* parameter, std::string caption);
    ~StepSequencerStep() override;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void parameterChanged (const juce::String& id, float value) override;
    void refresh() override {}
    void resized() override {}
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::RangedAudioParameter* hostParameter = nullptr;
    juce::Colour colour { 0xff00b8f8 };
    bool dragging = false;
    bool wasOn = true;
    std::atomic<bool> needsRepaint { false };

private:
    bool pressed = false;
    StateListenerRegistration listening { *this };
};

/** A row of step bars, one per parameter (sixteen laid out). */
class StepSequencerContainer : public UIContainer
{
public:
    StepSequencerContainer (ParameterBase* main, std::vector<ParameterBase*> further, std::string caption);

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void refresh() override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override {}

    std::vector<std::unique_ptr<StepSequencerStep>> steps;
    int stepCount = 16;
};
