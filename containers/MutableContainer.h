// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/ButtonContainers.h"
#include "containers/ParameterBinding.h"
#include "containers/SliderContainer.h"
#include "containers/UIContainer.h"
#include "containers/ViewGestureBracket.h"

#include <map>

/** The display range of one entry of a mutable container. */
struct MutableItemRange
{
    float defaultValue = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    juce::String unitText;
    ControlEditorConversion toDisplay = nullptr;
    ControlEditorConversion fromDisplay = nullptr;
    /** The entry dimmed while this entry's parameter is 0; -1 for none. */
    int dimTarget = -1;
};

struct MutableItem
{
    std::string title;
    MutableItemRange range;
};

struct MutableLayoutEntry
{
    UIContainer* component = nullptr;
    float weight = 1.0f;
};

/** A container whose controls are chosen by an owner: it prepares sliders, knobs, a radio
    and a switch on its first three parameters, stacks the owner's selection by weight,
    writes value texts onto sliders and knobs and dims entries by a watched parameter. The
    listener posts each watched parameter's latest value into its own fixed slot; the
    refresh applies them. Nothing here is placed until an owner supplies the entries and
    the items. */
class MutableContainer : public UIContainer,
                         public juce::AudioProcessorValueTreeState::Listener
{
public:
    MutableContainer (std::vector<ParameterBase*> parameters, std::string caption);
    ~MutableContainer() override;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void parameterChanged (const juce::String& id, float value) override;
    void refresh() override;
    void setAccentColour (juce::Colour colour) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** The bounds of entry k in a container of this size: stacked by weight. */
    static std::vector<juce::Rectangle<int>> stackByWeight (const std::vector<MutableLayoutEntry>& entries, int width, int height);
    /** "50.0 Hz": a value text for a pending value of an item. */
    static juce::String valueText (const MutableItemRange& range, float value);

    std::vector<ParameterBase*> watchedParameters;
    std::vector<juce::RangedAudioParameter*> hostParameters;
    std::unique_ptr<SliderContainer> slider1, slider2, slider3;
    std::unique_ptr<KnobContainer> knob1, knob2, knob3;
    std::unique_ptr<RadioContainer> radio;
    std::unique_ptr<OnOffContainer> onOff;
    std::vector<UIContainer*> subContainers;
    const std::map<std::string, std::vector<MutableItem>>* itemMap = nullptr;
    std::string itemKey { "Volume" };
    std::vector<MutableLayoutEntry> layoutEntries;

private:
    const std::vector<MutableItem>* items() const;

    std::unique_ptr<PendingValue[]> pending;
    juce::AudioProcessorValueTreeState* state = nullptr;
    StateListenerRegistration listening { *this };
};
