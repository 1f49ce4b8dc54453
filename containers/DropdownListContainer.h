// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/ParameterBinding.h"
#include "containers/UIContainer.h"
#include "views/ComboBoxLookAndFeel.h"
#include "views/CustomArrowButton.h"

#include <atomic>
#include <string>
#include <vector>

class Parameter;
class DropdownListContainer;

/** Told the choices of a list that has no host parameter. */
class DropdownListItemReceiver
{
public:
    virtual ~DropdownListItemReceiver() = default;
    virtual void dropdownItemChosen (DropdownListContainer* list, int index, const std::string& text) = 0;
};

/** A choice parameter as the centred text of the current choice, a transparent combo box
    over the content that opens the list, and "previous" and "next" arrows that step
    through the choices with wrap-around. Each pick that changes the value and each step
    is one undo step and one complete host gesture; the text follows the parameter through
    the listener and the refresh. */
class DropdownListContainer : public UIContainer,
                              public juce::AudioProcessorValueTreeState::Listener
{
public:
    /** values, when given, hold one ARGB text colour per item. */
    DropdownListContainer (ParameterBase* parameter, std::string caption, std::vector<std::string> labels,
                           std::vector<juce::uint32> values);
    ~DropdownListContainer() override;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void setAccentColour (juce::Colour colour) override;
    void setDimmed (bool shouldBeDimmed) override;
    void refresh() override;
    void resized() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The combo box's change: writes the picked item when it is not the current one. */
    void itemChosen();
    void selectNext();
    void selectPrevious();

    /** "Double Filter" for "DoubleFilter": a blank before every inner capital A-Z. */
    static std::string spacedLabel (const std::string& label);

    const juce::StringArray& getItems() const noexcept { return items; }

    DropdownListItemReceiver* itemListener = nullptr;
    Parameter* const parameterObject;
    /** The arrows take room at the sides. */
    bool showsArrows = true;
    /** The menu's items keep colours of their own: a later accent colour leaves them. */
    bool usesItemColours;
    ComboBoxLookAndFeel lookAndFeel;
    juce::RangedAudioParameter* hostParameter = nullptr;
    std::atomic<int> pendingIndex { 0 };
    std::atomic<bool> pending { false };
    juce::Label valueLabel;
    juce::ComboBox comboBox;
    CustomArrowButton previousButton { "previous", 0.5f, juce::Colour (defaultAccent) };
    CustomArrowButton nextButton { "next", 0.0f, juce::Colour (defaultAccent) };

private:
    /** Fills the menu, each item in its own colour or in c; no notification. */
    void fillMenu (juce::Colour c);
    void step (int delta);

    juce::StringArray items;
    std::vector<juce::uint32> itemColours;
    StateListenerRegistration listening { *this };
};
