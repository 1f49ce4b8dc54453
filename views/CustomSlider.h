// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The slider of the slider and knob containers: a juce::Slider that leaves the right
    mouse button to its container (which opens its control editor on it), so a right click
    never moves or resets the value. */
class CustomSlider : public juce::Slider
{
public:
    CustomSlider() = default;

    void mouseDown (const juce::MouseEvent&) override;
    /** juce::Slider resets to its double-click value whichever button clicked twice; a
        right double click must leave the value alone as a right press does. */
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomSlider)
};
