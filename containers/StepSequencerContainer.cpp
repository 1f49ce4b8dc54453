// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/StepSequencerContainer.h"

#include "core/params/Parameter.h"
#include "views/LayoutMetrics.h"
#include "views/UIView.h"

#include <cmath>

StepSequencerStep::StepSequencerStep (ParameterBase* p, std::string caption) : UIContainer (p, std::move (caption))
{
}

StepSequencerStep::~StepSequencerStep()
{
    // Stops the state from calling parameterChanged on a step that is being destroyed.
    listening.detach();
}

void StepSequencerStep::attachToState (juce::AudioProcessorValueTreeState& newState)
{
    // The state is stored before the null check; a null parameter leaves hostParameter null, so
    // paint draws an empty bar and presses are ignored.
    state = &newState;
    if (parameter == nullptr)
        return;
    listening.listen (newState, juce::String (parameter->id));
    // This is null when the state has no parameter with this id, with the same effect as a null
    // slot.
    hostParameter = newState.getParameter (juce::String (parameter->id));
}

void StepSequencerStep::parameterChanged (const juce::String&, float)
{
    // Can run on any thread, so it only raises the flag; StepSequencerContainer::refresh repaints
    // on the message thread.
    needsRepaint = true;
}

void StepSequencerStep::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    float v = 0.0f;
    if (hostParameter != nullptr)
    {
        const auto& range = hostParameter->getNormalisableRange();
        // The snapped value is mapped to 0..1 and filled from the bottom: with h = 100 and v =
        // 0.3, the rectangle starts at y = 70 and is 30 high.
        v = range.convertTo0to1 (range.snapToLegalValue (currentPlainValue (*hostParameter)));
    }
    g.setColour (colour.withAlpha ((juce::uint8) 102));
    g.fillRect (juce::Rectangle<float> (0.0f, (1.0f - v) * h, w, v * h));
    g.setColour (colour);
    g.drawRect (getLocalBounds().toFloat(), getLineThickness (this));
}

void StepSequencerStep::mouseDown (const juce::MouseEvent& e)
{
    UIContainer::mouseDown (e);
    // A right press goes only to the base (control editor) and opens no gesture.
    if (e.mods.isRightButtonDown() || hostParameter == nullptr)
        return;
    // A new transaction per press makes each press its own undo step.
    if (state != nullptr && state->undoManager != nullptr)
        state->undoManager->beginNewTransaction();
    hostParameter->beginChangeGesture();
    pressed = true;
    dragging = false;
    // On means above the range's start; mouseUp uses this to toggle.
    wasOn = currentPlainValue (*hostParameter) > hostParameter->getNormalisableRange().start;
}

void StepSequencerStep::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressed || getHeight() <= 0)
        return;
    const auto h = (float) getHeight();
    // The drag starts once the rounded vertical distance exceeds 0.5 % of the height; with a
    // height of 200 that takes at least 2 px.
    if (std::abs (std::round ((float) e.getDistanceFromDragStartY())) / h > 0.005f)
    {
        dragging = true;
        // The pointer height sets the value, 1 at the top and 0 at the bottom, clamped when the
        // pointer leaves the bar.
        const auto normalised = juce::jlimit (0.0f, 1.0f, 1.0f - e.position.y / h);
        assignPlainValue (hostParameter, hostParameter->convertFrom0to1 (normalised));
        repaint();
    }
}

void StepSequencerStep::mouseUp (const juce::MouseEvent&)
{
    if (! pressed)
        return;
    pressed = false;
    // A press without a drag toggles: a step that was on goes to the minimum, one that was off
    // goes to the maximum.
    if (! dragging)
        assignPlainValue (hostParameter, hostParameter->convertFrom0to1 (wasOn ? 0.0f : 1.0f));
    // Closes the gesture opened in mouseDown; pressed is only true when hostParameter was non-null
    // there.
    hostParameter->endChangeGesture();
    repaint();
}

//==============================================================================
StepSequencerContainer::StepSequencerContainer (ParameterBase* main, std::vector<ParameterBase*> further, std::string caption)
    : UIContainer (main, std::move (caption))
{
    // The editor's timer must call refresh, which repaints the steps their listeners marked.
    refreshesPeriodically = true;
    // Clicks go to the step children, not to the container itself.
    setInterceptsMouseClicks (false, true);
    // The main parameter becomes steps[0], and the further ones follow in order.
    further.insert (further.begin(), main);
    for (auto* p : further)
    {
        // The caption is the parameter id, or empty for a null slot; the title is hidden either
        // way.
        auto step = std::make_unique<StepSequencerStep> (p, p != nullptr ? p->id : std::string());
        step->hideTitle();
        addAndMakeVisible (*step);
        steps.push_back (std::move (step));
    }
}

void StepSequencerContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    for (auto& step : steps)
    {
        step->attachToState (state);
        // Each step gets the delegate current at attach time, so a right click on a step opens the
        // editor for that step's own parameter.
        step->delegate = delegate;
    }
}

void StepSequencerContainer::refresh()
{
    // exchange clears the flag atomically, so a change that arrives after it is kept for the next
    // tick.
    for (auto& step : steps)
        if (step->needsRepaint.exchange (false))
            step->repaint();
}

void StepSequencerContainer::resized()
{
    UIContainer::resized();
    // Every step is hidden first; only the first n are shown again, so steps beyond stepCount stay
    // hidden.
    for (auto& step : steps)
        step->setVisible (false);
    const auto n = juce::jmin (stepCount, (int) steps.size());
    if (n <= 0)
        return;
    const auto area = getContentArea();
    // The width is divided by stepCount, not n: with a width of 320 and 16 slots each step is 20
    // wide, and ten parameters fill only the first 200.
    const auto s = area.getWidth() / (float) stepCount;
    for (int i = 0; i < n; ++i)
    {
        steps[(size_t) i]->setBounds ((int) ((float) i * s + area.getX()), (int) area.getY(), (int) s, (int) area.getHeight());
        steps[(size_t) i]->setVisible (true);
    }
}
