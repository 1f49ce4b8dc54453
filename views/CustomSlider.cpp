// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/CustomSlider.h"

void CustomSlider::mouseDown (const juce::MouseEvent& e)
{
    // A right press stops here, so juce::Slider never starts a drag and the container handles the
    // button.
    if (e.mods.isRightButtonDown())
        return;
    juce::Slider::mouseDown (e);
}

void CustomSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    juce::Slider::mouseDoubleClick (e);
}
