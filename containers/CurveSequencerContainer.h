// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/UIContainer.h"
#include "views/CurveSequencerGrid.h"
#include "views/CurveSequencerStep.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The 16-step motion sequencer: the grid (which takes the mouse) over 16 steps bound to
    their value and, with 32 parameters, curve parameters. Adds the playhead, the colour
    groups by beat, dimming and the right-click control editor, and joins each step's
    curve to the next step's value.

    Host gestures: while the grid's edit runs (press to release), each step parameter the
    edit changes gets one gesture, opened just before the host hears its first change and
    closed at the release; the grid begins the edit's undo step. */
class CurveSequencerContainer : public UIContainer,
                                public CurveSequencerStepDelegate,
                                private ViewGestureListener,
                                private juce::AudioProcessorParameter::Listener
{
public:
    static constexpr int numSteps = 16;

    /** The list used is main followed by further: entries 0-15 the steps' values and, with
        32 entries, 16-31 their curves. */
    CurveSequencerContainer (ParameterBase* main, std::vector<ParameterBase*> further, std::string caption);
    ~CurveSequencerContainer() override;

    void setGridLines (const std::vector<GridLine>& lines);
    /** The grid's value-axis centre and every step's centre. */
    void setDisplayCentre (float gridCentre, float stepCentre);
    /** Colours the steps in groups of the step rate: the accent and the accent darkened. */
    void updateStepColours();

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void setAccentColour (juce::Colour colour) override;
    void setDimmed (bool shouldBeDimmed) override;
    void refresh() override;
    void resized() override;
    void paint (juce::Graphics&) override {}
    void mouseDown (const juce::MouseEvent& e) override;

    void stepValueChanged (int index, float value) override;

    /** Steps per colour group for a step rate. */
    static int colourGroupSize (float rate) noexcept;

    CurveSequencerStep& getStep (int i) { return *steps[(size_t) i]; }

    /** Two values (position in steps, output value) that the kernel publishes; not owned,
        read only. */
    const std::atomic<float>* playheadValues = nullptr;
    float stepScale = 1.0f;
    int stepCount = numSteps;
    float stepRate = 1.0f;
    CurveSequencerGrid grid;
    CurveSequencerStep* currentStep = nullptr;

private:
    void viewGestureBegan (juce::Component&) override;
    void viewGestureEnded (juce::Component&) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    std::vector<ParameterBase*> parameters;
    std::vector<std::unique_ptr<CurveSequencerStep>> steps;

    /** The step parameters' host objects (value, then curve, per step) and which of them
        the running edit has opened a gesture on. Message thread. */
    std::vector<juce::RangedAudioParameter*> hostParameters;
    std::vector<bool> touched;
    bool editing = false;
};
