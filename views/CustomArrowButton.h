// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An arrow button whose triangle is filled in a colour its owner may change at any time
    (then the owner repaints it). */
class CustomArrowButton : public juce::ArrowButton
{
public:
    /** direction: a fraction of a full turn; 0 points right, 0.5 left. */
    CustomArrowButton (const juce::String& name, float direction, juce::Colour colour);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    /** Where the arrow is drawn in a button of that size: a square of side width - 10. */
    static juce::Rectangle<float> arrowBounds (int width, int height, bool down) noexcept;

    juce::Colour colour;
    juce::Path arrowPath;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomArrowButton)
};
