// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ParameterBase;

/** The base of the editor's button, slider and combo-box look-and-feels: JUCE's dark
    scheme plus the three values the owning component writes directly. Writing a field
    repaints nothing; the change shows at the next repaint. Owners keep the look-and-feel
    as a member and reset the component's look-and-feel before it is destroyed. */
class CommonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CommonLookAndFeel() = default;
    ~CommonLookAndFeel() override = default;

    static constexpr juce::uint32 defaultAccent = 0xff00b8f8;
    /** Dimmed drawing replaces a colour's alpha with this. */
    static constexpr juce::uint8 dimmedAlpha = 0x66;

    /** The control's colour: the owning container passes its section colour. */
    juce::Colour accentColour { defaultAccent };
    /** The parameter whose value texts a slider shows; not owned. */
    const ParameterBase* parameter = nullptr;
    /** Set while an enable rule disables the control: drawing at reduced opacity. */
    bool dimmed = false;

    /** The accent colour, at the dimmed alpha while dimmed. */
    juce::Colour stateColour() const noexcept { return dimmed ? accentColour.withAlpha (dimmedAlpha) : accentColour; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommonLookAndFeel)
};

/** Red, green and blue each multiplied by factor (truncated), alpha kept. */
inline juce::Colour scaledRgb (juce::Colour c, float factor) noexcept
{
    return juce::Colour ((juce::uint8) ((float) c.getRed() * factor), (juce::uint8) ((float) c.getGreen() * factor),
                         (juce::uint8) ((float) c.getBlue() * factor), c.getAlpha());
}
