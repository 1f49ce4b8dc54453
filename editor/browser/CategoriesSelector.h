// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/HeaderLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** Told when the user toggles a category. */
class CategoriesSelectorDelegate
{
public:
    virtual ~CategoriesSelectorDelegate() = default;
    /** The chosen categories, lower case. */
    virtual void categoriesChanged (std::vector<juce::String> categories) = 0;
};

/** The preset categories as a block of toggles: rows of equal height, each row centred
    (the browser), or one row whose widths follow the text lengths (the save-as dialog). */
class CategoriesSelector : public juce::Component
{
public:
    CategoriesSelector();
    ~CategoriesSelector() override;

    /** Appends one toggle per name; its text is the name in upper case. */
    void setCategories (std::vector<juce::String> names);
    /** Sets the toggles from lower-case names without reporting; names without a toggle are kept. */
    void setSelectedCategories (std::vector<juce::String> names);
    /** Computes the rows for a width and returns their number (0 without toggles). */
    int layoutButtons (float width);
    void toggleCategory (const juce::String& name, juce::ToggleButton& button);

    void resized() override;

    struct ButtonPlacement
    {
        juce::ToggleButton* button = nullptr;
        float x = 0.0f;
        float row = 0.0f;
        float width = 0.0f;
    };

    CategoriesSelectorDelegate* delegate = nullptr;
    std::vector<juce::String> selectedCategories;
    bool singleRow = false;
    PresetButtonLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<juce::ToggleButton>> buttons;
    juce::Rectangle<int> area;
    std::vector<std::vector<ButtonPlacement>> rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CategoriesSelector)
};
