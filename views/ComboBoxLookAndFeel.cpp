// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/ComboBoxLookAndFeel.h"

#include "views/EmbeddedFont.h"

namespace
{
// Alpha given to every item bar (178 of 255, about 70% opaque), so the panel's dark base and
// gradient still show through the items.
constexpr juce::uint8 itemAlpha = 178;

// Returns a copy of the embedded font at a fixed pixel height; the combo-box font and both popup
// sizes come from here, so none of them scale with the component.
juce::Font embeddedAt (float height)
{
    auto font = getEmbeddedFont();
    font.setHeight (height);
    return font;
}
} // namespace

juce::Font ComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return embeddedAt (comboBoxFontHeight);
}

juce::Font ComboBoxLookAndFeel::getPopupMenuFont()
{
    return embeddedAt (largeMenu ? largePopupFontHeight : popupFontHeight);
}

void ComboBoxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The gradient runs from alpha 64 at the top to 13 at the bottom and is mostly transparent, so
    // the opaque dark fill underneath sets the panel's base colour.
    g.fillAll (juce::Colour (0xff1d1d1d));
    g.setGradientFill (juce::ColourGradient::vertical (menuColour.withAlpha ((juce::uint8) 64), 0.0f,
                                                       menuColour.withAlpha ((juce::uint8) 13), (float) height));
    g.fillRect (0, 0, width, height);
}

juce::Colour ComboBoxLookAndFeel::itemColour (const juce::Colour* ownColour, bool highlighted, bool ticked) const noexcept
{
    // Ticked is tested first, so the current choice keeps its full colour even while hovered.
    auto c = ownColour != nullptr ? *ownColour : menuColour;
    if (ticked)
        return c;
    // Each channel moves a sixth of its distance toward 255: red 0 becomes 255 - 255 × 0.8333 =
    // 42, red 200 becomes 209.
    if (highlighted)
        return juce::Colour ((juce::uint8) (255.0f - (float) (255 - c.getRed()) * 0.8333333f),
                             (juce::uint8) (255.0f - (float) (255 - c.getGreen()) * 0.8333333f),
                             (juce::uint8) (255.0f - (float) (255 - c.getBlue()) * 0.8333333f), c.getAlpha());
    // For a colour that is neither ticked nor highlighted, each channel is halved, truncated: red
    // 200 becomes 100.
    return scaledRgb (c, 0.5f);
}

void ComboBoxLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool,
                                             bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                             const juce::String&, const juce::Drawable* icon, const juce::Colour* textColour)
{
    g.setColour (itemColour (textColour, isHighlighted, isTicked).withAlpha (itemAlpha));
    g.fillRect (area);

    // An item with an icon shows the icon centred in its bar and no text.
    if (icon != nullptr)
    {
        icon->drawWithin (g, area.toFloat(), juce::RectanglePlacement::centred, 1.0f);
        return;
    }

    g.setFont (getPopupMenuFont());
    g.setColour (juce::Colours::white);
    g.drawText (text, area, juce::Justification::centred, true);
}

void ComboBoxLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                      const juce::String& sectionName)
{
    g.setFont (getPopupMenuFont());
    g.setColour (juce::Colours::white);
    g.drawText (sectionName, area, juce::Justification::centredLeft, true);
}

juce::PopupMenu::Options ComboBoxLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Keeps the base options and only raises the column count: 45 items give 45 / 20 + 1 = 3
    // columns, 19 items give 1.
    return juce::LookAndFeel_V2::getOptionsForComboBoxPopupMenu (box, label)
        .withMinimumNumColumns (minimumColumnsFor (box.getNumItems()));
}

// Left empty, so the combo box paints nothing itself.
void ComboBoxLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
}

// Left empty, so the label keeps whatever bounds it already has.
void ComboBoxLookAndFeel::positionComboBoxText (juce::ComboBox&, juce::Label&)
{
}
