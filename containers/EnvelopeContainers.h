// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/ButtonContainers.h"
#include "containers/SliderContainer.h"
#include "containers/UIContainer.h"
#include "views/ADSRShape.h"
#include "views/PendingValue.h"
#include "views/SimpleCurveView.h"

#include <memory>
#include <vector>

/** The MIDI voices' envelope: one untitled vertical slider per parameter (attack, decay,
    sustain, release, then further columns such as the velocity amount), with the envelope
    outline over the first four, redrawn as soon as one of them moves. */
class ADSRContainer : public UIContainer
{
public:
    ADSRContainer (ParameterBase* main, std::vector<ParameterBase*> further, std::string caption);
    ~ADSRContainer() override;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void setAccentColour (juce::Colour colour) override;
    void refresh() override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** The shape follows the first four sliders' positions. */
    void updateShape();

    std::vector<ParameterBase*> parameters;
    std::vector<std::unique_ptr<SliderContainer>> sliders;
    ADSRShape shape;
};

/** A MIDI source's response curve: the bend is dragged on the view (one undo step and one
    host gesture per press); the source's current levels show as dots, the modulated bend
    as a faint second curve, and an optional small radio sets the source's mode. */
class SimpleCurveContainer : public UIContainer,
                             public juce::AudioProcessorValueTreeState::Listener,
                             private ViewGestureListener
{
public:
    SimpleCurveContainer (ParameterBase* curve, std::string caption, ParameterBase* feedbackSlot, ParameterBase* mode);
    ~SimpleCurveContainer() override;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void setAccentColour (juce::Colour colour) override;
    void setDimmed (bool shouldBeDimmed) override;
    void refresh() override;
    void resized() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    SimpleCurveView view;
    std::unique_ptr<RadioContainer> modeRadio;
    ParameterBase* feedbackSlot = nullptr;
    /** The view's bipolar flag is set by its owner, not by the mode. */
    bool fixedBipolar = false;

private:
    void viewGestureBegan (juce::Component&) override;
    void viewGestureEnded (juce::Component&) override;

    ParameterBase* modeParameter = nullptr;
    juce::RangedAudioParameter* gestureParameter = nullptr;
    /** The mode as the listener last heard it, waiting for the refresh. */
    PendingValue pendingMode;
    StateListenerRegistration listening { *this };
};
