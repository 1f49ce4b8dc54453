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
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    // juce::Slider keeps the drag state of the last left press; a right press that it
    // never saw must not drag, end a gesture or reset the value with that stale state.
    bool ignoringPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomSlider)
};
