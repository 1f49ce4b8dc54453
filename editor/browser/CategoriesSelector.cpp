// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/browser/CategoriesSelector.h"

#include <algorithm>

CategoriesSelector::CategoriesSelector() = default;

CategoriesSelector::~CategoriesSelector()
{
    // Each toggle holds a pointer to the member look-and-feel, so it is detached from every toggle
    // before the members are destroyed.
    for (auto& b : buttons)
        b->setLookAndFeel (nullptr);
}

// Toggles are appended, never replaced, so a second call adds a second set of buttons.
void CategoriesSelector::setCategories (std::vector<juce::String> names)
{
    for (const auto& name : names)
    {
        auto button = std::make_unique<juce::ToggleButton> (name.toUpperCase());
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1d1d1d).brighter (0.04f));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff00b8f8));
        // Off text starts fully transparent; PresetBrowser::setCurrentPreset turns it white for
        // the categories that the current preset carries.
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0x00000000));
        button->setLookAndFeel (&lookAndFeel);
        auto* raw = button.get();
        // The raw pointer stays valid because the button is kept in buttons for as long as the
        // selector lives.
        button->onClick = [this, name, raw] { toggleCategory (name, *raw); };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }
}

void CategoriesSelector::setSelectedCategories (std::vector<juce::String> names)
{
    for (auto& b : buttons)
    {
        // Button text is the name in upper case, so it is lowered again to compare with the
        // lower-case names.
        const auto text = b->getButtonText().toLowerCase();
        const auto on = std::find (names.begin(), names.end(), text) != names.end();
        b->setToggleState (on, juce::dontSendNotification);
    }
    // Names that match no toggle are still kept and reported on the next toggle.
    selectedCategories = std::move (names);
}

void CategoriesSelector::toggleCategory (const juce::String& name, juce::ToggleButton& button)
{
    const auto lower = name.toLowerCase();
    // By the time onClick runs the ToggleButton has already flipped its state, so this reads the
    // new state.
    if (button.getToggleState())
        selectedCategories.push_back (lower);
    else
        selectedCategories.erase (std::remove (selectedCategories.begin(), selectedCategories.end(), lower),
                                  selectedCategories.end());
    if (delegate != nullptr)
        delegate->categoriesChanged (selectedCategories);
}

int CategoriesSelector::layoutButtons (float width)
{
    if (buttons.empty())
        return 0;

    // A button's weight is its character count plus one, e.g. "BASS" weighs 5.
    auto lengthOf = [] (const juce::ToggleButton& b) { return (float) (b.getButtonText().length() + 1); };
    rows.assign (1, {});

    if (singleRow)
    {
        float total = 0.0f;
        for (auto& b : buttons)
            total += lengthOf (*b);
        float x = 0.0f;
        for (auto& b : buttons)
        {
            // Widths share the whole row in proportion to weight: weights 5 and 3 on a width of
            // 400 give 250 and 150.
            const auto w = lengthOf (*b) / total * width;
            rows[0].push_back ({ b.get(), x, 0.0f, w });
            x += w;
        }
        return 1;
    }

    auto centre = [width] (std::vector<ButtonPlacement>& row, float rowWidth) {
        auto x = (width - rowWidth) / 2.0f;
        for (auto& placement : row)
        {
            placement.x = x;
            x += placement.width;
        }
    };

    float x = 0.0f;
    int row = 0;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // Width scales with text, e.g. weight 5 on a width of 300 gives 5 / 8.5 * 100, about 58.8.
        const auto w = lengthOf (*buttons[i]) / 8.5f * width / 3.0f;
        // When the next button would reach the edge, the finished row is centred on the width it
        // used (x) and a new row begins.
        if (x + w >= width)
        {
            centre (rows.back(), x);
            x = 0.0f;
            ++row;
            rows.emplace_back();
        }
        rows.back().push_back ({ buttons[i].get(), x, (float) row, w });
        // The last button closes its row, so that row is centred on a width that includes this
        // button.
        if (i + 1 == buttons.size())
            centre (rows.back(), x + w);
        x += w;
    }
    return (int) rows.size();
}

void CategoriesSelector::resized()
{
    area = getLocalBounds();
    // Rows come from layoutButtons; before that has run there is nothing to place. Each row gets
    // an equal share of the height, and its y comes from the row index.
    const auto n = (float) rows.size();
    if (n <= 0.0f)
        return;
    for (const auto& row : rows)
        for (const auto& p : row)
            p.button->setBounds ((int) ((float) area.getX() + p.x),
                                 (int) (p.row / n * (float) area.getHeight() + (float) area.getY()),
                                 (int) p.width, (int) ((float) area.getHeight() / n));
}
