// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/XYPadContainers.h"

#include <cmath>

// The mode axis is built only when mode is a Parameter, with its bounds cut to whole numbers: a
// range of 0.7 to 2.9 gives an axis of 0 to 2.
TimeStopXYControlContainer::TimeStopXYControlContainer (ParameterBase* x, ParameterBase* y, ParameterBase* mode, std::string caption)
    : XYControlContainer<TimeStopXYControlView> (x, y, std::move (caption))
{
    view.modeParameter = mode;
    if (auto* p = dynamic_cast<Parameter*> (mode))
        view.modeAxis = ParameterAxis { std::trunc (p->minimum), std::trunc (p->maximum), p->id };
}

void TimeStopXYControlContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    XYControlContainer<TimeStopXYControlView>::attachToState (state);
    if (view.modeAxis)
    {
        view.modeHostParameter = state.getParameter (juce::String (view.modeAxis->parameterId));
        listening.listen (state, juce::String (view.modeAxis->parameterId));
    }
    // This runs after the base attachToState because the base assigns the gesture list as just X
    // and Y; pushed earlier, the mode entry would be overwritten. Without a mode axis the pushed
    // entry may be null, which the bracket skips.
    gestures.parameters.push_back (view.modeHostParameter);
}

XYMidiContainer::XYMidiContainer (ParameterBase* x, ParameterBase* y, ParameterBase* hold, std::string caption)
    : XYControlContainer<XYMidiView> (x, y, caption)
{
    if (hold == nullptr)
        return;
    // Both labels read "HOLD", so the switch shows the same text whether on or off.
    holdSwitch = std::make_unique<OnOffContainer> (hold, caption, std::vector<std::string> { "HOLD", "HOLD" });
    holdSwitch->hideTitle();
    holdSwitch->resized();
    addAndMakeVisible (*holdSwitch);
}

void XYMidiContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    XYControlContainer<XYMidiView>::attachToState (state);
    if (holdSwitch == nullptr || holdSwitch->getParameter() == nullptr)
        return;
    holdSwitch->attachToState (state);
    const juce::String id (holdSwitch->getParameter()->id);
    listening.listen (state, id);
    // The current hold value is applied at once rather than waiting for a change. std::lround maps
    // 0.5 and above to 1, so a value of 0.6 turns hold on.
    if (auto* p = state.getParameter (id))
        view.setHold (std::lround (p->getValue()) != 0);
}

void XYMidiContainer::parameterChanged (const juce::String& id, float value)
{
    if (holdSwitch != nullptr && holdSwitch->getParameter() != nullptr && id == holdSwitch->getParameter()->id.c_str())
        pendingHold.post (value);
    // The base still runs for the hold id, so its view sees every id the container listens to.
    XYControlContainer<XYMidiView>::parameterChanged (id, value);
}

void XYMidiContainer::refresh()
{
    float hold = 0.0f;
    // Hold is set only when the listener posted a value since the last refresh, and before the
    // base repaint so that repaint shows it.
    if (pendingHold.take (hold))
        view.setHold (std::lround (hold) != 0);
    XYControlContainer<XYMidiView>::refresh();
    if (holdSwitch != nullptr)
        holdSwitch->refresh();
}

void XYMidiContainer::resized()
{
    XYControlContainer<XYMidiView>::resized();
    if (holdSwitch == nullptr)
        return;
    const auto area = getContentArea();
    // The switch takes the last tenth of the width and the last 15% of the height: a 200 by 100
    // area at 0,0 gives bounds 180, 85, 20, 15.
    holdSwitch->setBounds ((int) (area.getX() + 0.9f * area.getWidth()), (int) (area.getY() + 0.85f * area.getHeight()),
                           (int) (0.1f * area.getWidth()), (int) (0.15f * area.getHeight()));
}

void XYMidiContainer::setAccentColour (juce::Colour colour)
{
    XYControlContainer<XYMidiView>::setAccentColour (colour);
    if (holdSwitch != nullptr)
        holdSwitch->setAccentColour (colour);
}

void XYMidiContainer::setDimmed (bool shouldBeDimmed)
{
    XYControlContainer<XYMidiView>::setDimmed (shouldBeDimmed);
    if (holdSwitch != nullptr)
        holdSwitch->setDimmed (shouldBeDimmed);
}
