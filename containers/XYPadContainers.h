// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/ButtonContainers.h"
#include "containers/ParameterBinding.h"
#include "containers/UIContainer.h"
#include "containers/ViewGestureBracket.h"
#include "core/params/Parameter.h"
#include "views/FilterView.h"
#include "views/TimeStopXYControlView.h"
#include "views/XYControlView.h"

#include <optional>

/** A two-parameter pad: X is the container's main parameter, Y the first extra one. The
    container owns the axis records and listens to the state itself; the listener only
    stores positions and marks the view, the refresh repaints. A drag on the pad is one
    undo step and one host gesture on both parameters. */
template <typename View>
class XYControlContainer : public UIContainer,
                           public juce::AudioProcessorValueTreeState::Listener
{
public:
    XYControlContainer (ParameterBase* x, ParameterBase* y, std::string caption)
        : UIContainer (x, std::move (caption))
    {
        addAndMakeVisible (view);
        refreshesPeriodically = true;
        view.xParameter = x;
        view.yParameter = y;
        if (auto* p = dynamic_cast<Parameter*> (x))
            xAxis = makeParameterAxis (*p);
        if (auto* p = dynamic_cast<Parameter*> (y))
            yAxis = makeParameterAxis (*p);
        view.xAxis = xAxis ? &*xAxis : nullptr;
        view.yAxis = yAxis ? &*yAxis : nullptr;
        view.gesture.listener = &gestures;
    }

    ~XYControlContainer() override
    {
        listening.detach();
        view.gesture.listener = nullptr;
    }

    void attachToState (juce::AudioProcessorValueTreeState& state) override
    {
        if (xAxis)
            view.xHostParameter = state.getParameter (juce::String (xAxis->parameterId));
        if (yAxis)
            view.yHostParameter = state.getParameter (juce::String (yAxis->parameterId));
        view.updateFromParameters();
        if (xAxis)
            listening.listen (state, juce::String (xAxis->parameterId));
        if (yAxis)
            listening.listen (state, juce::String (yAxis->parameterId));
        view.state = &state;
        view.xDisplay = findDisplayValues (state, view.xParameter);
        view.yDisplay = findDisplayValues (state, view.yParameter);
        gestures.parameters = { view.xHostParameter, view.yHostParameter };
    }

    void parameterChanged (const juce::String& id, float value) override
    {
        view.setParameterValue (id, value);
        view.needsRepaint = true;
    }

    void refresh() override { view.repaintIfNeeded(); }

    void setAccentColour (juce::Colour colour) override
    {
        UIContainer::setAccentColour (colour);
        view.accentColour = colour;
    }

    void setDimmed (bool shouldBeDimmed) override
    {
        UIContainer::setDimmed (shouldBeDimmed);
        view.dimmed = shouldBeDimmed;
        view.needsRepaint = true;
    }

    void resized() override
    {
        UIContainer::resized();
        const auto area = getContentArea();
        view.setBounds ((int) area.getX(), (int) area.getY(), (int) area.getWidth(), (int) area.getHeight());
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! isControlEditorClick (e))
            return;
        std::vector<ControlEditorItem> items;
        for (auto* slot : { view.xParameter, view.yParameter })
            if (slot != nullptr)
                items.emplace_back (juce::String (toDisplayTitle (slot->id)), dynamic_cast<Parameter*> (const_cast<ParameterBase*> (slot)));
        showControlEditor (std::move (items));
    }

    View view;
    std::optional<ParameterAxis> xAxis, yAxis;
    ViewGestureBracket gestures;

protected:
    StateListenerRegistration listening { *this };
};

/** The time-stop pad: X and Y as the pad, plus the mode parameter the pad holds at 1 while
    pressed. */
class TimeStopXYControlContainer : public XYControlContainer<TimeStopXYControlView>
{
public:
    TimeStopXYControlContainer (ParameterBase* x, ParameterBase* y, ParameterBase* mode, std::string caption);
    void attachToState (juce::AudioProcessorValueTreeState& state) override;
};

/** The MIDI pad with an optional "HOLD" switch in its lower right corner. */
class XYMidiContainer : public XYControlContainer<XYMidiView>
{
public:
    XYMidiContainer (ParameterBase* x, ParameterBase* y, ParameterBase* hold, std::string caption);

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void parameterChanged (const juce::String& id, float value) override;
    void refresh() override;
    void resized() override;
    void setAccentColour (juce::Colour colour) override;
    void setDimmed (bool shouldBeDimmed) override;

    std::unique_ptr<OnOffContainer> holdSwitch;
    /** The hold state posted by the listener; applied in the refresh (turning hold off writes
        both parameters, which a listener on another thread must not do). */
    PendingValue pendingHold;
};

/** One filter's response as a pad: cutoff across, resonance up. */
class FilterContainer : public XYControlContainer<FilterView>
{
public:
    using XYControlContainer<FilterView>::XYControlContainer;
};
