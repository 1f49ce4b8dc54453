// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PageSelector.h"

// Every tab shares this one look-and-feel.
PageSelector::PageSelector()
{
    auto& look = pageButtonLookAndFeel;
    look.useCustomColours = true;
    look.onTextColour = juce::Colour (0xff1d1d1d);
    look.offTextColour = juce::Colour (0xffffffff);
    look.onFillColour = juce::Colour (0xffeee2df);
    look.offFillColour = juce::Colour (0xff00b8f8);
    look.squareShape = false;
    look.drawsOffOutline = false;
    look.fillsOffWithGradient = true;
    look.limitsTextHeight = true;
}

PageSelector::~PageSelector()
{
    // The buttons use the look-and-feel member: they go first.
    pageButtons.clear();
}

void PageSelector::setPages (std::vector<std::string> names, int selectedIndex)
{
    for (size_t i = 0; i < names.size(); ++i)
    {
        auto button = std::make_unique<juce::ToggleButton>();
        if (&button->getLookAndFeel() != &pageButtonLookAndFeel)
            button->setLookAndFeel (&pageButtonLookAndFeel);
        button->setButtonText (juce::String::fromUTF8 (names[i].c_str()));
        // One radio group: turning a tab on turns the others off, and clicking the tab that is
        // already on leaves it on.
        button->setRadioGroupId (1);
        addAndMakeVisible (*button);
        if ((int) i == selectedIndex)
            button->setToggleState (true, juce::dontSendNotification);
        const int index = (int) i;
        // The button is owned by the selector, so the captured this outlives the callback.
        button->onClick = [this, index] { pageButtonClicked (index); };
        pageButtons.push_back (std::move (button));
    }
    // Lays out the new tabs at once instead of waiting for the next size change.
    resized();
}

void PageSelector::pageButtonClicked (int index)
{
    if (pageSelectorDelegate != nullptr)
        pageSelectorDelegate->pageSelected (index);
}

void PageSelector::resized()
{
    // Tabs share the width inside a 1 px border: width 302 and three tabs give a step of 100,
    // buttons at x 1, 101 and 201, each 100 wide; a fractional step is truncated for the width.
    const int n = (int) pageButtons.size();
    if (n == 0)
        return;

    const int w = std::max (getWidth() - 2, 0);
    const int h = std::max (getHeight() - 2, 0);
    const float step = (float) w / (float) n;
    const int buttonWidth = (int) step;
    for (int k = 0; k < n; ++k)
        pageButtons[(size_t) k]->setBounds ((int) (1.0f + (float) k * step), 1, buttonWidth, h);
}
