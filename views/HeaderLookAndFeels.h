// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The header's, control editor's and preset browser's buttons and labels: rounded,
    outlined text buttons and pill-shaped toggles in the embedded font. Colours come the
    JUCE way (the button's own, else the look-and-feel's). */
class PresetButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PresetButtonLookAndFeel() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    juce::Font getLabelFont (juce::Label&) override;

    /** The fill of a text button: the on colour while down, else the button colour,
        brighter by 0.08 under the mouse. */
    static juce::Colour backgroundFill (const juce::Button&, bool highlighted, bool down);
    /** The outline: textColourOnId, darker by 0.4 when the button or a parent is disabled. */
    static juce::Colour outlineColour (const juce::Button&);
    /** Corner size of a text button of that height: a quarter, in whole pixels. */
    static int cornerSize (int height) noexcept { return height / 4; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetButtonLookAndFeel)
};

/** The header's app-name button: the product name above its version. */
class AppNameButtonLookAndFeel : public PresetButtonLookAndFeel
{
public:
    AppNameButtonLookAndFeel() = default;

    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    static constexpr const char* productName = "Dorvik Kalune";
    static constexpr const char* version = "1.2.2";

    /** The two font heights for a button of that height. */
    static float nameFontHeight (int buttonHeight) noexcept;
    static float versionFontHeight (int buttonHeight) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppNameButtonLookAndFeel)
};
