// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/CommonLookAndFeel.h"

/** Draws the editor's buttons: pill-shaped push buttons, and toggles as a framed box with
    text or, in icon mode, a named vector icon (waveforms, filter shapes, envelopes,
    routings, arrows), a power symbol or a record symbol. Toggles show no hover or press
    state. The owner writes the fields directly. */
class ButtonLookAndFeel : public CommonLookAndFeel
{
public:
    ButtonLookAndFeel() = default;

    juce::String onText { "ON" };   ///< text of an empty-texted toggle that is on
    juce::String offText { "OFF" }; ///< text of an empty-texted toggle that is off
    bool useStateColours = false;   ///< the four colours below instead of the accent and black
    juce::Colour onTextColour { 0xff000000 };
    juce::Colour offTextColour { 0xff000000 };
    juce::Colour onColour { 0xff000000 };  ///< fill of a toggle that is on
    juce::Colour offColour { 0xff000000 }; ///< frame and gradient base of a toggle that is off
    bool square = false;                   ///< draw in a centred square of side min (width, height)
    bool powerIcon = false;                ///< with iconMode: the power symbol in 0.6 of the square
    bool recordIcon = false;               ///< with iconMode: the record symbol in 0.5 of the square
    bool iconMode = false;                 ///< an icon instead of text
    bool drawsFrame = true;                ///< a toggle that is off gets a thin frame
    bool offGradient = false;              ///< a toggle that is off gets a vertical gradient fill
    bool fontFollowsHeight = false;        ///< 0.9 x height for text buttons, 0.6 x height for toggles
    int maxCharacters = -1;                ///< a toggle's text is cut to this many characters when positive

    // The same fields under the names the containers use.
    bool& drawsIcon = iconMode;
    bool& powerSymbol = powerIcon;
    bool& squareShape = square;
    bool& useCustomColours = useStateColours;
    juce::Colour& onFillColour = onColour;
    juce::Colour& offFillColour = offColour;
    bool& drawsOffOutline = drawsFrame;
    bool& fillsOffWithGradient = offGradient;
    bool& limitsTextHeight = fontFollowsHeight;
    int& maxTextLength = maxCharacters;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    //==============================================================================
    /** The fill of a push button in a state. */
    juce::Colour pushButtonColour (bool highlighted, bool down) const noexcept;

    /** Where a toggle draws: the whole button, or a centred square for square, power and
        record drawing. */
    juce::Rectangle<float> toggleArea (float width, float height) const noexcept;

    /** The text a toggle shows: its own, or the on/off text, cut to maxCharacters. */
    juce::String toggleText (const juce::String& buttonText, bool on) const;

    /** A toggle's text font height and box for a button of w x h and a default font height. */
    struct TextLayout
    {
        float fontHeight;
        juce::Rectangle<int> box;
    };
    TextLayout toggleTextLayout (float w, float h, float defaultFontHeight) const noexcept;

    /** A push button's text box for a button height and font height. */
    static juce::Rectangle<int> pushButtonTextBox (int width, int height, float fontHeight) noexcept;

    /** Builds the named icon for a drawing area: the stroked outline and the filled parts
        (dots, arrowheads). False for a name that has no icon (names are case-sensitive).
        lineThickness shortens the arrows' shafts so they end under their heads. */
    static bool buildNamedIcon (const juce::String& name, juce::Rectangle<float> area, float lineThickness,
                                juce::Path& outline, juce::Path& filled);

    /** Every name that buildNamedIcon knows. */
    static const juce::StringArray& namedIcons();

private:
    void drawIcon (juce::Graphics&, juce::ToggleButton&, juce::Rectangle<float> area, bool on);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonLookAndFeel)
};
