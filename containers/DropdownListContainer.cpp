// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/DropdownListContainer.h"

#include "core/params/Parameter.h"
#include "views/LayoutMetrics.h"

#include <cmath>

std::string DropdownListContainer::spacedLabel (const std::string& label)
{
    // Puts a blank before every A-Z after the first character, consecutive capitals included:
    // "XYMidi" becomes "X Y Midi". Other characters are copied unchanged.
    std::string text;
    for (size_t i = 0; i < label.size(); ++i)
    {
        if (i > 0 && label[i] >= 'A' && label[i] <= 'Z')
            text += ' ';
        text += label[i];
    }
    return text;
}

DropdownListContainer::DropdownListContainer (ParameterBase* parameter_, std::string caption_,
                                              std::vector<std::string> labels, std::vector<juce::uint32> values)
    : UIContainer (parameter_, std::move (caption_)),
      parameterObject (dynamic_cast<Parameter*> (parameter_)),
      usesItemColours (! values.empty()),
      itemColours (std::move (values))
{
    refreshesPeriodically = true;

    // The parameter's own value texts take precedence. labels are used only when there is no
    // Parameter or it has no texts.
    if (parameterObject != nullptr && ! valueTexts (*parameterObject).empty())
    {
        for (const auto& text : valueTexts (*parameterObject))
            items.add (juce::String (text));
    }
    else
    {
        for (const auto& label : labels)
            items.add (juce::String (spacedLabel (label)));
    }

    // Item ids are index + 1, because a combo box id of 0 means no selection.
    fillMenu (accentColour);

    valueLabel.setJustificationType (juce::Justification::centred);
    // The label lets clicks through. The combo box, added after it, lies on top and opens the
    // list.
    valueLabel.setInterceptsMouseClicks (false, false);
    valueLabel.setColour (juce::Label::textColourId, accentColour);
    lookAndFeel.menuColour = accentColour;

    comboBox.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (valueLabel);
    addAndMakeVisible (comboBox);
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);

    previousButton.onClick = [this] { selectPrevious(); };
    nextButton.onClick = [this] { selectNext(); };
    comboBox.onChange = [this] { itemChosen(); };
}

DropdownListContainer::~DropdownListContainer()
{
    // The state listener and onChange are cut first, so clearing the box cannot reach itemChosen
    // and no parameter callback arrives during teardown.
    listening.detach();
    comboBox.onChange = nullptr;
    comboBox.clear (juce::dontSendNotification);
    comboBox.setLookAndFeel (nullptr);
}

void DropdownListContainer::fillMenu (juce::Colour c)
{
    // Cleared without notification: a refill must never look like a pick.
    comboBox.clear (juce::dontSendNotification);
    auto* menu = comboBox.getRootMenu();
    for (int k = 0; k < items.size(); ++k)
    {
        const auto colour = usesItemColours && k < (int) itemColours.size() ? juce::Colour (itemColours[(size_t) k]) : c;
        menu->addColouredItem (k + 1, items[k], colour, true, false);
    }
}

void DropdownListContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    if (parameterObject == nullptr)
    {
        // With nothing to bind, pending makes the next refresh show item pendingIndex, which
        // starts at 0.
        pending = true;
        return;
    }
    // hostParameter is what the binding returns. When it is null, picks go to itemListener
    // instead.
    hostParameter = listening.bind (state, *parameterObject);
}

void DropdownListContainer::parameterChanged (const juce::String&, float newValue)
{
    // May run off the message thread, so it only stores atomics, for refresh to apply. A plain
    // value of 2.4 rounds to item 2.
    pendingIndex = (int) std::lround (newValue);
    pending = true;
}

void DropdownListContainer::refresh()
{
    // exchange clears the flag in the same step it reads it. A change that arrives afterwards sets
    // it again, so no change is lost.
    if (! pending.exchange (false))
        return;
    const int index = pendingIndex.load();
    // An index out of range shows empty text. Index -1 selects id 0, which clears the selection.
    valueLabel.setText (index >= 0 && index < items.size() ? items[index] : juce::String(), juce::dontSendNotification);
    comboBox.setSelectedId (index + 1, juce::dontSendNotification);
}

void DropdownListContainer::itemChosen()
{
    // No item (a cleared list) gives index -1: that is no choice.
    const int index = comboBox.getSelectedId() - 1;
    if (index < 0 || index >= items.size())
        return;
    // pendingIndex follows the pick, so the arrows step on from it.
    pendingIndex = index;

    if (hostParameter != nullptr)
    {
        // Picking the item already current writes nothing, so it adds no undo step or gesture.
        if (currentPlainValue (*hostParameter) != (float) index)
            writeAsGesture (listening.getState(), hostParameter, (float) index);
    }
    else if (itemListener != nullptr)
    {
        itemListener->dropdownItemChosen (this, index, items[index].toStdString());
        // With no parameter to report back, pending makes the next refresh show the pick.
        pending = true;
    }
}

void DropdownListContainer::step (int delta)
{
    const int n = items.size();
    if (n == 0)
        return;
    // Wraps at the ends: with 5 items, 4 + 1 gives 0 and 0 - 1 gives 4. An out-of-range
    // pendingIndex such as 7 also wraps, to 0, once it passes n.
    int index = pendingIndex.load() + delta;
    if (index >= n)
        index = 0;
    else if (index < 0)
        index = n - 1;
    pendingIndex = index;

    if (hostParameter != nullptr)
    {
        // Unlike itemChosen, an arrow writes even when the value is unchanged, which happens with
        // a single item.
        writeAsGesture (listening.getState(), hostParameter, (float) index);
    }
    else if (itemListener != nullptr)
    {
        itemListener->dropdownItemChosen (this, index, items[index].toStdString());
        pending = true;
    }
}

void DropdownListContainer::selectNext() { step (1); }
void DropdownListContainer::selectPrevious() { step (-1); }

void DropdownListContainer::setAccentColour (juce::Colour colour)
{
    // The check reads accentColour before the base call. Refilling clears the box's selection, so
    // the current item is selected again.
    if (! usesItemColours && colour != accentColour)
    {
        fillMenu (colour);
        comboBox.setSelectedId (pendingIndex.load() + 1, juce::dontSendNotification);
    }
    UIContainer::setAccentColour (colour);

    // Dimming fades only the shown colour by dimmedAlpha, and the undimmed accent is passed on.
    const auto shown = dimmed ? colour.withAlpha (dimmedAlpha) : colour;
    lookAndFeel.menuColour = shown;
    valueLabel.setColour (juce::Label::textColourId, shown);
    previousButton.colour = shown;
    nextButton.colour = shown;
    previousButton.repaint();
    nextButton.repaint();
}

void DropdownListContainer::setDimmed (bool shouldBeDimmed)
{
    UIContainer::setDimmed (shouldBeDimmed);
    // Re-applies the accent so the dimmed alpha is put on or taken off.
    setAccentColour (accentColour);
}

void DropdownListContainer::resized()
{
    UIContainer::resized();
    const auto t = titleHeight;
    const auto width = (float) getWidth();
    const auto h = (float) getHeight() - t;
    const auto line = getLineThickness (this);
    const auto g = 2.0f * line;
    const auto a = showsArrows ? juce::jmin (18.0f * line, 0.8f * h, 0.25f * width) : 0.0f;

    previousButton.setBounds ((int) g, (int) t, (int) a, (int) h);
    nextButton.setBounds ((int) (width - a), (int) t, (int) a, (int) h);
    valueLabel.setBounds ((int) (a + g), (int) t, (int) (width - 2.0f * a - 2.0f * g), (int) (h - g));
    // The combo box covers the whole content. The arrows, added after it, lie on top and keep
    // their clicks.
    comboBox.setBounds (0, (int) t, getWidth(), (int) h);
    valueLabel.setFont (getDefaultFont (this));
}
