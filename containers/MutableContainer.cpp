// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/MutableContainer.h"

#include "core/params/Parameter.h"

#include <typeinfo>

MutableContainer::MutableContainer (std::vector<ParameterBase*> parameters, std::string caption)
    : UIContainer (parameters.empty() ? nullptr : parameters.front(), std::move (caption)), watchedParameters (std::move (parameters))
{
    // Three parameters are needed; missing ones leave their controls unbound.
    auto p = [this] (size_t i) { return i < watchedParameters.size() ? watchedParameters[i] : nullptr; };
    // Each missing parameter gives a null binding rather than an out-of-range read.
    slider1 = std::make_unique<SliderContainer> (p (0), "1", std::vector<std::string> {});
    slider2 = std::make_unique<SliderContainer> (p (1), "2", std::vector<std::string> {});
    slider3 = std::make_unique<SliderContainer> (p (2), "3", std::vector<std::string> {});
    knob1 = std::make_unique<KnobContainer> (p (0), "1", std::vector<std::string> {});
    knob2 = std::make_unique<KnobContainer> (p (1), "2", std::vector<std::string> {});
    knob3 = std::make_unique<KnobContainer> (p (2), "3", std::vector<std::string> {});
    // The radio and the switch share the second parameter with slider2 and knob2; an owner places
    // at most one of them.
    radio = std::make_unique<RadioContainer> (p (1), std::string(), std::vector<std::string> { "Chrom", "Major", "Minor" });
    radio->normalised = true;
    onOff = std::make_unique<OnOffContainer> (p (1), std::string(), std::vector<std::string> {});

    subContainers = { slider1.get(), slider2.get(), knob1.get(), knob2.get(), knob3.get(), radio.get(), onOff.get() };
    hideTitle();
    for (auto* c : subContainers)
    {
        // Added hidden: only resized makes a child visible, and only once it is placed as a layout
        // entry.
        addChildComponent (*c);
        c->setAccentColour (accentColour);
    }
    // One slot per watched parameter, sized once here, so the index found in parameterChanged
    // always matches a slot.
    pending = std::make_unique<PendingValue[]> (watchedParameters.size());
}

MutableContainer::~MutableContainer()
{
    listening.detach();
}

const std::vector<MutableItem>* MutableContainer::items() const
{
    if (itemMap == nullptr)
        return nullptr;
    const auto found = itemMap->find (itemKey);
    return found != itemMap->end() ? &found->second : nullptr;
}

void MutableContainer::attachToState (juce::AudioProcessorValueTreeState& newState)
{
    state = &newState;
    // Controls with no parameter are left unattached.
    for (UIContainer* c : { (UIContainer*) slider1.get(), (UIContainer*) slider2.get(), (UIContainer*) slider3.get(),
                            (UIContainer*) knob1.get(), (UIContainer*) knob2.get(), (UIContainer*) knob3.get(),
                            (UIContainer*) onOff.get(), (UIContainer*) radio.get() })
        if (c->getParameter() != nullptr)
            c->attachToState (newState);
    for (auto* p : watchedParameters)
    {
        // Kept index-aligned with watchedParameters: a null parameter still takes a null entry, so
        // hostParameters[k] belongs to watchedParameters[k].
        hostParameters.push_back (p != nullptr ? newState.getParameter (juce::String (p->id)) : nullptr);
        if (p != nullptr)
            listening.listen (newState, juce::String (p->id));
    }
}

void MutableContainer::parameterChanged (const juce::String& id, float value)
{
    // Any thread: each watched parameter has its own slot; the latest value wins.
    for (size_t k = 0; k < watchedParameters.size(); ++k)
        if (watchedParameters[k] != nullptr && id == watchedParameters[k]->id.c_str())
        {
            // The first watched parameter with this id takes the value; a repeated id never
            // reaches its later slots.
            pending[k].post (value);
            return;
        }
}

juce::String MutableContainer::valueText (const MutableItemRange& range, float value)
{
    auto d = value;
    if (range.toDisplay != nullptr)
        range.toDisplay (range.minimum, range.maximum, d, true);
    else
        d = range.minimum + (range.maximum - range.minimum) * value;
    // Without a conversion the value maps linearly: with a range of 0 to 100, 0.5 gives 50, shown
    // with one decimal place and followed by the unit text.
    return juce::String (d, 1) + range.unitText;
}

void MutableContainer::refresh()
{
    const auto* list = items();
    for (size_t k = 0; k < watchedParameters.size(); ++k)
    {
        float v = 0.0f;
        // A pending value is consumed even when there is no entry or item to show it on.
        if (! pending[k].take (v) || k >= layoutEntries.size() || list == nullptr || k >= list->size())
            continue;
        const auto& range = (*list)[k].range;
        if (range.dimTarget >= 0 && (size_t) range.dimTarget < layoutEntries.size() && layoutEntries[(size_t) range.dimTarget].component != nullptr)
        {
            auto* host = k < hostParameters.size() ? hostParameters[k] : nullptr;
            // Dimming follows the host parameter's current plain value, not the pending value, so
            // an entry is dimmed exactly while this parameter sits at 0.
            layoutEntries[(size_t) range.dimTarget].component->setDimmed (host != nullptr && currentPlainValue (*host) == 0.0f);
        }
        auto* component = layoutEntries[k].component;
        // Exactly a slider or a knob: the waveform knob draws an icon, not a value.
        if (component != nullptr && (typeid (*component) == typeid (SliderContainer) || typeid (*component) == typeid (KnobContainer)))
        {
            auto* slider = static_cast<SliderContainer*> (component);
            slider->lookAndFeel.fixedText = valueText (range, v);
            slider->repaint();
        }
    }
    // Every placed entry refreshes on each tick, whether or not a value was pending.
    for (auto& entry : layoutEntries)
        if (entry.component != nullptr)
            entry.component->refresh();
}

void MutableContainer::setAccentColour (juce::Colour colour)
{
    UIContainer::setAccentColour (colour);
    for (auto* c : subContainers)
        c->setAccentColour (colour);
}

std::vector<juce::Rectangle<int>> MutableContainer::stackByWeight (const std::vector<MutableLayoutEntry>& entries, int width, int height)
{
    std::vector<juce::Rectangle<int>> bounds;
    float total = 0.0f;
    for (auto& e : entries)
        total += e.weight;
    // A zero, negative or NaN total weight gives no bounds, so resized places nothing.
    if (entries.empty() || ! (total > 0.0f))
        return bounds;
    float before = 0.0f;
    for (auto& e : entries)
    {
        // Each entry starts at the share of height taken by the weights before it; weights 1, 2
        // and 1 at a height of 100 give tops 0, 25 and 75 and heights 25, 50 and 25, and
        // truncation can leave a one-pixel gap.
        bounds.push_back ({ 0, (int) ((float) height * before / total), juce::jmax (width, 0),
                            juce::jmax ((int) ((float) height * e.weight / total), 0) });
        before += e.weight;
    }
    return bounds;
}

void MutableContainer::resized()
{
    // Laid out here rather than in paint.
    const auto bounds = stackByWeight (layoutEntries, getWidth(), getHeight());
    // Bounds come in entry order, so bounds[k] belongs to layoutEntries[k].
    for (size_t k = 0; k < bounds.size(); ++k)
        if (auto* c = layoutEntries[k].component)
        {
            c->setBounds (bounds[k]);
            c->setVisible (true);
        }
}

void MutableContainer::mouseDown (const juce::MouseEvent& e)
{
    const auto* list = items();
    if (! isControlEditorClick (e) || list == nullptr)
        return;
    float total = 0.0f;
    for (auto& entry : layoutEntries)
        total += entry.weight;
    const auto y = e.getEventRelativeTo (this).position.y;
    size_t k = 0;
    float sum = 0.0f;
    // Finds the first entry whose lower edge lies below the click, using the same proportions as
    // stackByWeight: with weights 1, 2 and 1 at a height of 100, a click at y 30 passes 25 and
    // stops at 75, so k is 1.
    for (; k < layoutEntries.size(); ++k)
    {
        sum += layoutEntries[k].weight;
        if (total > 0.0f && (float) getHeight() * sum / total > y)
            break;
    }
    // A click below every entry leaves k at the entry count, so it opens an editor only if more
    // items and watched parameters exist than entries.
    if (k >= list->size() || k >= watchedParameters.size())
        return;
    const auto& item = (*list)[k];
    // The dynamic_cast gives null when the watched parameter is not a Parameter.
    showControlEditor ({ ControlEditorItem (juce::String (item.title), dynamic_cast<Parameter*> (watchedParameters[k]),
                                            item.range.defaultValue, item.range.unitText, item.range.minimum, item.range.maximum,
                                            item.range.fromDisplay, item.range.toDisplay) });
}
