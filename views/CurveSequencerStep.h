// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/CurveSequencerStepFooter.h"
#include "views/UIView.h"

#include <atomic>
#include <optional>

/** Told a step's value after it changed, so the step before it can end its curve there. */
class CurveSequencerStepDelegate
{
public:
    virtual ~CurveSequencerStepDelegate() = default;
    virtual void stepValueChanged (int index, float value) = 0;
};

/** One step of the curve sequencer: the curve from its value towards the next step's in
    one of five shapes (0 hold, 1 ramp to the next value, 2 rise to the top, 3 fall from
    the top, 4 smooth), the area under it, the value handle (a bar as long as the
    randomness) and the play position, over a footer that shows the shape.

    The grid on top takes the mouse. parameterChanged may run on any thread, the audio
    thread included: it only stores value, curve and needsRepaint, which are atomics;
    refresh, on the message thread, draws what changed. */
class CurveSequencerStep : public juce::Component,
                           public juce::AudioProcessorValueTreeState::Listener
{
public:
    CurveSequencerStep (int index, const Parameter& valueDescription, const Parameter* curveDescription);
    ~CurveSequencerStep() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Takes the state's parameter objects and current values and follows both ids. */
    void attachToState (juce::AudioProcessorValueTreeState& state);

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Message thread: when marked, repaints the step and its footer, tells the delegate
        the value and clears the mark. True when it repainted. */
    bool refresh();

    /** Message thread: one refresh of a running white flash, which fades out over
        flashLength refreshes. */
    void advanceFlash();
    /** Moves the play head (position -1: none) and repaints only the strips it left and
        entered: it moves on every tick while the sequencer plays, and the rest of the
        step (and its footer) has not changed. Message thread. */
    void setPlayhead (float position, float value);
    /** Where the play head draws, in the step's coordinates; empty without one. */
    juce::Rectangle<int> playheadArea() const;

    /** The user set the value (0..1): stored and written to the value parameter. */
    void setValueFromUser (float newValue);
    /** The user set the shape: stored, shown and written to the curve parameter. */
    void setCurveFromUser (int newCurve);

    /** The start and end values of the curve for the current shape. */
    std::pair<float, float> getCurveEnds() const noexcept;
    /** The curve's outline in a curve area of w by h. */
    juce::Path makeCurvePath (float w, float h) const;
    float getCurveHeight() const noexcept { return curveHeight; }

    CurveSequencerStepDelegate* delegate = nullptr;
    float stepScale = 0.88f;
    juce::AudioProcessorValueTreeState* state = nullptr;
    const ParameterAxis valueAxis;
    const std::optional<ParameterAxis> curveAxis;
    juce::RangedAudioParameter* valueHostParameter = nullptr;
    juce::RangedAudioParameter* curveHostParameter = nullptr;
    CurveSequencerStepFooter footer;
    float displayCentre = 0.0f;
    std::atomic<float> value { 0.5f };
    float randomness = 0.0f;
    float nextValue = 0.5f;
    std::atomic<int> curve { 0 };
    float playhead = -1.0f;
    float playValue = -1.0f;
    std::atomic<bool> needsRepaint { false };
    const int index;
    bool dimmed = false;
    juce::Colour colour { 0xff00b8f8 };
    bool flashActive = false;
    float flashLevel = 0.0f;
    int flashCounter = 0;
    float flashLength = 0.0f;

    static constexpr juce::uint32 playheadColour = 0xffeee2df;

private:
    float curveWidth = 0.0f;
    float curveHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveSequencerStep)
};
