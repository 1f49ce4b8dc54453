// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/CommonLookAndFeel.h"

/** The dropdown list's look: the combo box itself draws nothing (its container shows its
    own label); the popup is a dark panel with a soft gradient of the menu colour, each item
    a bar of its own colour: full for the current choice, half-dark for the others,
    lightened under the mouse. Font sizes are fixed pixels, not scaled. */
class ComboBoxLookAndFeel : public CommonLookAndFeel
{
public:
    ComboBoxLookAndFeel() = default;

    /** The popup's gradient and the colour of items without their own; the container keeps
        it equal to its (possibly dimmed) accent colour. */
    juce::Colour menuColour { defaultAccent };
    /** A popup font of 46 instead of 22. */
    bool largeMenu = false;

    static constexpr float comboBoxFontHeight = 20.0f;
    static constexpr float popupFontHeight = 22.0f;
    static constexpr float largePopupFontHeight = 46.0f;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    /** The bar colour of an item: its own colour or the menu colour, lightened under the
        mouse or halved, the current (ticked) item kept as it is. */
    juce::Colour itemColour (const juce::Colour* ownColour, bool highlighted, bool ticked) const noexcept;

    /** The fewest columns a popup of that many items gets: one per twenty. */
    static int minimumColumnsFor (int numItems) noexcept { return numItems / 20 + 1; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxLookAndFeel)
};
