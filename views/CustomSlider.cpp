#include "views/CustomSlider.h"

void CustomSlider::mouseDown (const juce::MouseEvent& e)
{
    ignoringPress = e.mods.isRightButtonDown();
    if (ignoringPress)
        return;
    juce::Slider::mouseDown (e);
}

void CustomSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (ignoringPress || e.mods.isRightButtonDown())
        return;
    juce::Slider::mouseDrag (e);
}

void CustomSlider::mouseUp (const juce::MouseEvent& e)
{
    if (ignoringPress)
    {
        ignoringPress = false;
        return;
    }
    juce::Slider::mouseUp (e);
}

void CustomSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (ignoringPress || e.mods.isRightButtonDown())
        return;
    juce::Slider::mouseDoubleClick (e);
}
