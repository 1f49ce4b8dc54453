// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/EnvelopeContainers.h"

#include "containers/ParameterBinding.h"
#include "core/params/Parameter.h"
#include "views/LayoutMetrics.h"

#include <cmath>

ADSRContainer::ADSRContainer (ParameterBase* main, std::vector<ParameterBase*> further, std::string caption_)
    : UIContainer (main, std::move (caption_))
{
    shape.setInterceptsMouseClicks (false, false);
    hideTitle();

    parameters.push_back (main);
    parameters.insert (parameters.end(), further.begin(), further.end());

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        // One slider per parameter. The first four drive the shape as attack, decay, sustain and
        // release, so with fewer than four no shape is drawn.
        auto slider = std::make_unique<SliderContainer> (parameters[i], std::string(), std::vector<std::string> {});
        slider->setPaddings (false);
        // Re-lays out at the current size after the paddings change.
        slider->resized();
        if (i >= 4)
        {
            // Sliders after the fourth keep a title, which is set to "VELOCITY" only when the id
            // contains "Velocity".
            if (parameters[i] != nullptr && parameters[i]->id.find ("Velocity") != std::string::npos)
                slider->setTitle ("VELOCITY");
        }
        else
        {
            slider->hideTitle();
            slider->resized();
            // These lambdas capture this. The destructor clears them before the sliders go.
            slider->slider.onValueChange = [this] { updateShape(); };
        }
        addAndMakeVisible (*slider);
        sliders.push_back (std::move (slider));
    }
    addAndMakeVisible (shape);
}

ADSRContainer::~ADSRContainer()
{
    for (auto& s : sliders)
        s->slider.onValueChange = nullptr;
    sliders.clear();
}

void ADSRContainer::updateShape()
{
    if (sliders.size() < 4)
        return;
    const auto proportion = [this] (size_t i) {
        auto& s = sliders[i]->slider;
        // The shape takes each value as a proportion of the slider's length, so it follows the
        // slider's own mapping, not the raw value.
        return (float) s.valueToProportionOfLength (s.getValue());
    };
    shape.attack = proportion (0);
    shape.decay = proportion (1);
    shape.sustain = proportion (2);
    shape.release = proportion (3);
    shape.repaint();
}

void ADSRContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    // Periodic refresh runs only when the main parameter has display values.
    if (findDisplayValues (state, parameter) != nullptr)
        refreshesPeriodically = true;
    for (auto& s : sliders)
        s->attachToState (state);
    // Draws the shape from the values the sliders hold once they are attached.
    updateShape();
}

void ADSRContainer::refresh()
{
    for (auto& s : sliders)
        s->refresh();
}

void ADSRContainer::setAccentColour (juce::Colour colour)
{
    // The container's own colour stays: only the sliders take it.
    for (auto& s : sliders)
        s->setAccentColour (colour);
}

void ADSRContainer::resized()
{
    UIContainer::resized();
    const int n = (int) sliders.size();
    if (n == 0)
        return;

    const auto left = getLeftPadding();
    const auto top = getTopPadding();
    const auto t = top + (showsTitle ? titleHeight : 0.0f);
    const auto cw = (float) getWidth() - left - getRightPadding();
    const auto b = (float) getHeight() - getBottomPadding();

    for (int i = 0; i < n; ++i)
    {
        // The four envelope sliders start below the title with no inset. Later ones start at the
        // top padding and are shifted right by s. For width 400 and 6 sliders, s is 0.5 × 0.15 ×
        // 400 / 6 = 5.
        const auto s = i <= 3 ? 0.0f : 0.5f * 0.15f * (float) getWidth() / (float) n;
        const auto y = i <= 3 ? t : top;
        sliders[(size_t) i]->setBounds ((int) ((float) i * cw / (float) n + left + s), (int) y,
                                        (int) (cw / (float) n - s), (int) (b - y));
    }

    const auto line = getLineThickness (this);
    // The shape spans the first four slider columns, starting one line below the title.
    shape.setBounds ((int) left, (int) (t + line), (int) (4.0f * cw / (float) n), (int) (b - (t + line)));
}

void ADSRContainer::mouseDown (const juce::MouseEvent& e)
{
    if (! isControlEditorClick (e))
        return;
    const int n = (int) parameters.size();
    const auto x = e.getEventRelativeTo (this).position.x;
    for (int k = 1; k <= n; ++k)
    {
        // The column comes from x over the full width, paddings included. For width 600 with 6
        // parameters, x 250 first passes at k = 3, so parameter 2 opens.
        if (x < (float) getWidth() * (float) k / (float) n)
        {
            // Titled with the id as it stands, unlike the containers' own titles.
            if (auto* p = parameters[(size_t) (k - 1)])
                showControlEditor ({ ControlEditorItem (juce::String (p->id), dynamic_cast<Parameter*> (p)) });
            return;
        }
    }
}

//==============================================================================
SimpleCurveContainer::SimpleCurveContainer (ParameterBase* curve, std::string caption_, ParameterBase* feedback,
                                            ParameterBase* mode)
    : UIContainer (curve, caption_), feedbackSlot (feedback), modeParameter (mode)
{
    addAndMakeVisible (view);
    view.gesture.listener = this;
    refreshesPeriodically = true;

    // The mode radio exists only with a mode parameter. Its buttons' texts are cut to 3 characters
    // and it carries no title.
    if (mode != nullptr)
    {
        modeRadio = std::make_unique<RadioContainer> (mode, caption_, std::vector<std::string> {});
        modeRadio->lookAndFeel.maxTextLength = 3;
        modeRadio->hideTitle();
        modeRadio->resized();
        addAndMakeVisible (*modeRadio);
    }
}

SimpleCurveContainer::~SimpleCurveContainer()
{
    // Listening stops before the view is destroyed.
    listening.detach();
    view.gesture.listener = nullptr;
}

void SimpleCurveContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    if (parameter == nullptr)
        return;
    view.state = &state;
    listening.listen (state, juce::String (parameter->id));

    view.hostParameter = findHostParameter (state, parameter);
    if (auto* host = view.hostParameter)
    {
        const auto& range = host->getNormalisableRange();
        // The host default is normalised, clamped to 0..1, converted to the plain range and
        // snapped. A default of 0.5 on a 0..10 range gives 5.
        view.defaultValue = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, host->getDefaultValue())));
    }

    view.displayValues = findDisplayValues (state, parameter);
    if (feedbackSlot != nullptr)
    {
        view.feedbackValues = findDisplayValues (state, feedbackSlot);
        // The feedback count never exceeds SimpleCurveView::maxFeedback.
        view.feedbackCount = juce::jmin (SimpleCurveView::maxFeedback, feedbackSlot->displayValueCount);
    }

    if (modeRadio != nullptr && modeParameter != nullptr)
    {
        modeRadio->attachToState (state);
        listening.listen (state, juce::String (modeParameter->id));
        // With fixedBipolar, the flag set elsewhere stays. Otherwise the mode's normalised value
        // is rounded, and anything at or above 0.5 turns bipolar on.
        if (! fixedBipolar)
            if (auto* mode = findHostParameter (state, modeParameter))
            {
                view.bipolar = std::lround (mode->getValue()) != 0;
                view.needsRepaint = true;
            }
    }
}

void SimpleCurveContainer::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Any thread: only the view's flag and its repaint mark. Ids are compared in place.
    if (parameter != nullptr && parameterID == parameter->id.c_str())
    {
        view.needsRepaint = true;
    }
    else if (modeRadio != nullptr && modeParameter != nullptr && parameterID == modeParameter->id.c_str())
    {
        // pendingMode carries the value to refresh on the message thread.
        pendingMode.post (newValue);
    }
}

void SimpleCurveContainer::refresh()
{
    // The mode's flag is the view's only on this thread, where it is drawn.
    if (float mode = 0.0f; pendingMode.take (mode) && ! fixedBipolar)
    {
        view.bipolar = std::lround (mode) != 0;
        view.needsRepaint = true;
    }
    // The flags set during the tick are gathered first, so the view repaints at most once per
    // refresh.
    view.refreshFromDisplayValues();
    view.repaintIfNeeded();
    if (modeRadio != nullptr)
        modeRadio->refresh();
}

void SimpleCurveContainer::viewGestureBegan (juce::Component&)
{
    // The parameter is held for the whole gesture, so the release closes the gesture on the same
    // parameter the press opened.
    gestureParameter = view.hostParameter;
    if (gestureParameter != nullptr)
        gestureParameter->beginChangeGesture();
}

void SimpleCurveContainer::viewGestureEnded (juce::Component&)
{
    if (gestureParameter != nullptr)
        gestureParameter->endChangeGesture();
    gestureParameter = nullptr;
}

void SimpleCurveContainer::setAccentColour (juce::Colour colour)
{
    UIContainer::setAccentColour (colour);
    view.accentColour = colour;
    view.needsRepaint = true;
    if (modeRadio != nullptr)
        modeRadio->setAccentColour (colour);
}

void SimpleCurveContainer::setDimmed (bool shouldBeDimmed)
{
    UIContainer::setDimmed (shouldBeDimmed);
    view.dimmed = shouldBeDimmed;
    view.needsRepaint = true;
    if (modeRadio != nullptr)
        modeRadio->setDimmed (shouldBeDimmed);
}

void SimpleCurveContainer::resized()
{
    UIContainer::resized();
    const auto area = getContentArea();
    view.setBounds ((int) area.getX(), (int) area.getY(), (int) area.getWidth(), (int) area.getHeight());
    if (modeRadio != nullptr)
    {
        const auto w = 0.2f * area.getWidth();
        // The radio sits at the bottom right, 20% of the content width wide and a quarter of the
        // content height per button. Two buttons in height 100 take 50.
        const auto h = (float) modeRadio->buttons.size() * 0.25f * area.getHeight();
        modeRadio->setBounds ((int) (area.getRight() - w), (int) (area.getBottom() - h), (int) w, (int) h);
    }
}
