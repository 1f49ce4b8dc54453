// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/HeaderLookAndFeels.h"

#include "views/EmbeddedFont.h"
#include "views/LayoutMetrics.h"

namespace
{
// The shared font is copied, so setting the height never changes it. The height is clamped to
// 0.1..10000, and setHeight is only called when the height differs.
juce::Font embeddedAt (float height)
{
    auto font = getEmbeddedFont();
    height = juce::jlimit (0.1f, 10000.0f, height);
    if (font.getHeight() != height)
        font.setHeight (height);
    return font;
}
} // namespace

juce::Colour PresetButtonLookAndFeel::backgroundFill (const juce::Button& button, bool highlighted, bool down)
{
    // A pressed button takes the on colour, whether or not it is highlighted.
    if (down)
        return button.findColour (juce::TextButton::buttonOnColourId);
    const auto c = button.findColour (juce::TextButton::buttonColourId);
    return highlighted ? c.brighter (0.08f) : c;
}

juce::Colour PresetButtonLookAndFeel::outlineColour (const juce::Button& button)
{
    const auto c = button.findColour (juce::TextButton::textColourOnId);
    // isEnabled is false when the button or any parent is disabled.
    return button.isEnabled() ? c : c.darker (0.4f);
}

// The backgroundColour argument is ignored; the fill comes from backgroundFill. At height 30, the
// corner is 7 px, and the outline is 2 px wide on the same rounded rectangle.
void PresetButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool highlighted, bool down)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const auto corner = (float) cornerSize (button.getHeight());
    g.setColour (backgroundFill (button, highlighted, down));
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (outlineColour (button));
    g.drawRoundedRectangle (bounds, corner, 2.0f);
}

juce::Font PresetButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The text is 0.7 of the button height, so a 30 px button gets 21 px text.
    return embeddedAt (0.7f * (float) buttonHeight);
}

juce::Font PresetButtonLookAndFeel::getLabelFont (juce::Label& label)
{
    // The font height follows the label's own height, at 0.8 of it.
    return embeddedAt (0.8f * (float) label.getHeight());
}

void PresetButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    // The pill is inset 2 px on each side and 1 px top and bottom, clamped at zero for tiny
    // buttons. The radius is h/2 in integer division, so h 23 gives 11.
    const auto w = juce::jmax (button.getWidth() - 4, 0), h = juce::jmax (button.getHeight() - 2, 0);
    const juce::Rectangle<int> inner (2, 1, w, h);

    // The toggle state chooses between the on and off fill colours, and highlighting brightens
    // either one.
    auto fill = button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                           : juce::TextButton::buttonColourId);
    if (highlighted)
        fill = fill.brighter (0.08f);
    g.setColour (fill);
    g.fillRoundedRectangle (inner.toFloat(), (float) (h / 2));

    const auto outline = button.findColour (juce::TextButton::textColourOffId);
    // A fully transparent textColourOffId means no outline; otherwise the outline is 4% of the
    // inner height wide.
    if (outline != juce::Colour (0x00000000))
    {
        g.setColour (outline);
        g.drawRoundedRectangle (inner.toFloat(), (float) (h / 2), 0.04f * (float) h);
    }

    auto font = getDefaultFont (&button);
    // The text never grows beyond the default font, and it is capped at 0.6 of the inner height: a
    // default of 14 in an 18 px pill gives 10.8.
    const auto wanted = juce::jlimit (0.1f, 10000.0f, juce::jmin (font.getHeight(), 0.6f * (float) h));
    if (font.getHeight() != wanted)
        font.setHeight (wanted);
    g.setFont (font);
    g.setColour (juce::Colours::white);
    // The text may wrap onto two lines.
    g.drawFittedText (button.getButtonText(), inner, juce::Justification::centred, 2);
}

float AppNameButtonLookAndFeel::nameFontHeight (int buttonHeight) noexcept
{
    // Both heights are taken from the button height minus the 4 px inset: at 40 px, this gives
    // 25.92 for the name and 15.12 for the version.
    return juce::jlimit (0.1f, 10000.0f, 0.72f * (float) juce::jmax (buttonHeight - 4, 0));
}

float AppNameButtonLookAndFeel::versionFontHeight (int buttonHeight) noexcept
{
    return juce::jlimit (0.1f, 10000.0f, 0.42f * (float) juce::jmax (buttonHeight - 4, 0));
}

void AppNameButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const juce::Rectangle<int> inner (2, 2, juce::jmax (button.getWidth() - 4, 0), juce::jmax (button.getHeight() - 4, 0));

    g.setFont (embeddedAt (nameFontHeight (button.getHeight())));
    g.setColour (juce::Colours::white);
    // The name is drawn top-left and the version bottom-left in the same inner box, so they stack
    // within it.
    g.drawFittedText (productName, inner, juce::Justification::topLeft, 2);

    g.setFont (embeddedAt (versionFontHeight (button.getHeight())));
    g.setColour (juce::Colour (0xff00b8f8));
    g.drawFittedText (juce::String ("v") + version, inner, juce::Justification::bottomLeft, 2);
}
