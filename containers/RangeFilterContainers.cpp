// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/RangeFilterContainers.h"

#include "containers/ContentArea.h"
#include "containers/ParameterBinding.h"
#include "core/params/Parameter.h"

namespace
{
// Only a slot that really is a Parameter yields an axis. Any other slot, including null, gives
// nullopt, so the view keeps the axis it already has.
std::optional<ParameterAxis> axisOf (ParameterBase* slot)
{
    if (auto* p = dynamic_cast<Parameter*> (slot))
        return makeParameterAxis (*p);
    return std::nullopt;
}
} // namespace

DoubleSliderContainer::DoubleSliderContainer (ParameterBase* low, ParameterBase* high, std::string caption,
                                              std::vector<juce::uint32> values)
    : UIContainer (low, std::move (caption)), highParameter (high)
{
    addAndMakeVisible (view);
    refreshesPeriodically = true;
    if (auto axis = axisOf (low))
        view.lowAxis = *axis;
    if (auto axis = axisOf (high))
        view.highAxis = *axis;
    // Three colours are drawn; a shorter list keeps the defaults for the missing ones.
    for (size_t i = 0; i < values.size() && i < view.segmentColours.size(); ++i)
        view.segmentColours[i] = juce::Colour (values[i]);
    // The bracket turns the view's drag gestures into host gestures on the parameters that
    // attachToState hands it. The destructor clears this pointer again.
    view.gesture.listener = &gestures;
}

DoubleSliderContainer::~DoubleSliderContainer()
{
    // Stops state callbacks before the view they write into goes away. The gesture pointer is
    // cleared because the bracket is declared after the view and is therefore destroyed first.
    listening.detach();
    view.gesture.listener = nullptr;
}

void DoubleSliderContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    // Host parameters are looked up by the axis ids. An id the state does not know gives null,
    // which the checks below skip.
    view.lowParameter = state.getParameter (juce::String (view.lowAxis.parameterId));
    view.highParameter = state.getParameter (juce::String (view.highAxis.parameterId));
    listening.listen (state, juce::String (view.lowAxis.parameterId));
    listening.listen (state, juce::String (view.highAxis.parameterId));
    view.state = &state;
    gestures.parameters = { view.lowParameter, view.highParameter };
    // Pushing the current plain values through parameterChanged puts the view in step at once,
    // instead of waiting for the first change callback.
    if (view.lowParameter != nullptr)
        parameterChanged (juce::String (view.lowAxis.parameterId), currentPlainValue (*view.lowParameter));
    if (view.highParameter != nullptr)
        parameterChanged (juce::String (view.highAxis.parameterId), currentPlainValue (*view.highParameter));
}

void DoubleSliderContainer::parameterChanged (const juce::String& id, float value)
{
    view.setParameterValue (id, value);
}

void DoubleSliderContainer::refresh()
{
    view.refresh();
}

void DoubleSliderContainer::setDimmed (bool shouldBeDimmed)
{
    UIContainer::setDimmed (shouldBeDimmed);
    view.dimmed = shouldBeDimmed;
    view.needsRepaint = true;
}

void DoubleSliderContainer::resized()
{
    UIContainer::resized();
    fillContentArea (*this, view);
}

void DoubleSliderContainer::mouseDown (const juce::MouseEvent& e)
{
    if (! isControlEditorClick (e))
        return;
    // Both entries are always offered, low first. A slot that is no Parameter gives the item a
    // null pointer.
    showControlEditor ({ ControlEditorItem (juce::String (toDisplayTitle (view.lowAxis.parameterId)), dynamic_cast<Parameter*> (parameter)),
                         ControlEditorItem (juce::String (toDisplayTitle (view.highAxis.parameterId)), dynamic_cast<Parameter*> (highParameter)) });
}

//==============================================================================
std::pair<DoubleFilterContainer::FilterParameters, DoubleFilterContainer::FilterParameters>
DoubleFilterContainer::sortByKind (const std::vector<ParameterBase*>& slots)
{
    FilterParameters first, second;
    // The pointer to member picks which field the slot fills, so one lambda serves all four kinds.
    // Frequency, resonance, frequency, resonance in that order gives each filter one of each.
    auto place = [&first, &second] (const ParameterBase* FilterParameters::*field, const ParameterBase* slot) {
        if (first.*field == nullptr)
            first.*field = slot;
        else
            second.*field = slot; // a third of a kind replaces the second
    };
    for (auto* slot : slots)
    {
        auto* p = dynamic_cast<Parameter*> (slot);
        if (p == nullptr)
            continue;
        switch (p->type)
        {
            case 8: place (&FilterParameters::frequency, p); break;
            // Among dB slots, only an id containing "Res" counts as a resonance; every other dB
            // slot becomes a gain.
            case 10: place (p->id.find ("Res") != std::string::npos ? &FilterParameters::resonance : &FilterParameters::gain, p); break;
            case 2: place (&FilterParameters::onOff, p); break;
            default: break;
        }
    }
    return { first, second };
}

DoubleFilterContainer::DoubleFilterContainer (FilterParameters first, FilterParameters second, std::string caption)
    : UIContainer (const_cast<ParameterBase*> (first.frequency), std::move (caption)), view (first, second)
{
    refreshesPeriodically = true;
    addAndMakeVisible (view);
    view.gesture.listener = &gestures;

    auto makeSwitch = [] (const ParameterBase* slot, const char* text) {
        // The on and off texts are the same label, so the switch shows one name in either state.
        auto s = std::make_unique<OnOffContainer> (const_cast<ParameterBase*> (slot), std::string(), std::vector<std::string> { text, text });
        s->setPaddings (false);
        s->hideTitle();
        s->lookAndFeel.square = false;
        s->resized();
        return s;
    };
    // Switches are built only when both filters have an on/off parameter. With one or none, both
    // members stay null, and every other method checks for that.
    if (second.onOff != nullptr && first.onOff != nullptr)
    {
        switchB = makeSwitch (second.onOff, "HP");
        switchA = makeSwitch (first.onOff, "LP");
        view.addAndMakeVisible (*switchB);
        view.addAndMakeVisible (*switchA);
        view.filters[0].toggle = switchA.get();
        view.filters[1].toggle = switchB.get();
    }
    // Runs after the switches exist, so both handles and both switches get their shades of the
    // accent here.
    setAccentColour (accentColour);
}

DoubleFilterContainer::~DoubleFilterContainer()
{
    listening.detach();
    view.gesture.listener = nullptr;
    // The switches are declared after the view and are destroyed before it, so the view's pointers
    // to them are cleared first.
    view.filters[0].toggle = view.filters[1].toggle = nullptr;
}

void DoubleFilterContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    view.attach (state);
    // Every axis the view holds after attach is listened to, switch axes included, so each change
    // reaches setParameterValue.
    for (auto& f : view.filters)
        for (auto& axis : { f.frequencyAxis, f.resonanceAxis, f.gainAxis, f.switchAxis })
            if (axis)
                listening.listen (state, juce::String (axis->parameterId));
    if (switchA != nullptr)
        switchA->attachToState (state);
    if (switchB != nullptr)
        switchB->attachToState (state);
    for (auto& f : view.filters)
    {
        f.frequencyDisplay = findDisplayValues (state, f.parameters.frequency);
        f.resonanceDisplay = findDisplayValues (state, f.parameters.resonance);
        // Gain is optional, so its display pointer stays null when there is no gain parameter.
        f.gainDisplay = f.parameters.gain != nullptr ? findDisplayValues (state, f.parameters.gain) : nullptr;
    }
    // Only frequency and resonance take part in drag gestures; gain and the switches are left out.
    gestures.parameters = { view.filters[0].frequencyHost, view.filters[0].resonanceHost, view.filters[1].frequencyHost,
                            view.filters[1].resonanceHost };
}

void DoubleFilterContainer::parameterChanged (const juce::String& id, float value)
{
    view.setParameterValue (id, value);
}

void DoubleFilterContainer::refresh()
{
    view.refreshIfValuesChanged();
    if (switchA != nullptr)
        switchA->refresh();
    if (switchB != nullptr)
        switchB->refresh();
}

void DoubleFilterContainer::setAccentColour (juce::Colour colour)
{
    UIContainer::setAccentColour (colour);
    view.accentColour = colour;
    // Each channel moves a sixth of the way: lighter goes towards 255 and darker towards 0. A red
    // of 120 gives 255 - 135 × 0.8333 = 142.5, stored as 142, and 120 × 0.8333 = 100. Alpha is
    // kept.
    auto lighter = [] (juce::uint8 c) { return (juce::uint8) (255.0f - (float) (255 - c) * 0.8333333f); };
    auto darker = [] (juce::uint8 c) { return (juce::uint8) ((float) c * 0.8333333f); };
    lighterAccent = juce::Colour (lighter (colour.getRed()), lighter (colour.getGreen()), lighter (colour.getBlue()), colour.getAlpha());
    darkerAccent = juce::Colour (darker (colour.getRed()), darker (colour.getGreen()), darker (colour.getBlue()), colour.getAlpha());
    // Filter 1 and the LP switch take the lighter shade; filter 2 and the HP switch take the
    // darker one.
    view.filters[0].handleColour = lighterAccent;
    view.filters[1].handleColour = darkerAccent;
    if (switchB != nullptr)
        switchB->setAccentColour (darkerAccent);
    if (switchA != nullptr)
        switchA->setAccentColour (lighterAccent);
    view.needsRepaint = true;
}

void DoubleFilterContainer::setDimmed (bool shouldBeDimmed)
{
    UIContainer::setDimmed (shouldBeDimmed);
    view.dimmed = shouldBeDimmed;
    if (switchA != nullptr)
        switchA->setDimmed (shouldBeDimmed);
    if (switchB != nullptr)
        switchB->setDimmed (shouldBeDimmed);
    view.needsRepaint = true;
}

void DoubleFilterContainer::resized()
{
    UIContainer::resized();
    fillContentArea (*this, view);
}

void DoubleFilterContainer::mouseDown (const juce::MouseEvent& e)
{
    if (! isControlEditorClick (e))
        return;
    std::vector<ControlEditorItem> items;
    // Filter 2's frequency is listed first. A filter without a frequency axis adds no item, so the
    // list can be empty.
    for (int i : { 1, 0 })
        if (auto& axis = view.filters[(size_t) i].frequencyAxis)
            items.emplace_back (juce::String (toDisplayTitle (axis->parameterId)),
                                dynamic_cast<Parameter*> (const_cast<ParameterBase*> (view.filters[(size_t) i].parameters.frequency)));
    showControlEditor (std::move (items));
}
