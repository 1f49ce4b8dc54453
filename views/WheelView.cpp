// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/WheelView.h"

// Ignores the slider positions passed in and reads the value directly; this relies on WheelView's
// 0..1 range.
void WheelLookAndFeel::drawLinearSlider (juce::Graphics& g, int, int, int width, int height, float, float, float,
                                         juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto w = (float) width;
    const auto h = (float) height;
    const auto accent = juce::Colour (accentColour);

    g.setColour (accent.withAlpha (0.2f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);

    // The thumb is 20 % of the height. Value 1 puts it at the top, 0 at h - thumb.
    const auto thumb = h * 0.1f * 2.0f;
    const auto value = (float) slider.getValue();
    g.setColour (accent.darker (0.1f));
    g.fillRoundedRectangle (0.0f, (1.0f - value) * (h - thumb), w, thumb, 2.0f);
}

juce::Slider::SliderLayout WheelLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    // Gives the whole component to the track, leaving no room for a text box.
    layout.sliderBounds = slider.getLocalBounds();
    return layout;
}

//==============================================================================
WheelView::WheelView (WheelViewDelegate* d, int index) : delegate (d), wheelIndex (index)
{
    slider.setLookAndFeel (&lookAndFeel);
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setRange (0.0, 1.0, 0.0);
    slider.addListener (this);
    addAndMakeVisible (slider);

    // The pitch wheel starts centred, without telling the delegate.
    if (wheelIndex == pitchWheel)
        slider.setValue (0.5, juce::dontSendNotification);
}

WheelView::~WheelView()
{
    slider.removeListener (this);
    slider.setLookAndFeel (nullptr);
}

void WheelView::resized()
{
    slider.setBounds (getLocalBounds());
}

void WheelView::setPendingValue (float value) noexcept
{
    pendingMove.post (value);
}

void WheelView::refresh()
{
    // Shown only: telling the delegate would send the reported MIDI back into the engine,
    // where it would land ahead of the host's newer moves.
    float value = 0.0f;
    if (pendingMove.take (value))
        slider.setValue (value, juce::dontSendNotification);
}

void WheelView::sliderValueChanged (juce::Slider*)
{
    // Every value change reaches the delegate, including the return to centre; refresh's
    // dontSendNotification keeps reported moves out.
    if (delegate != nullptr)
        delegate->wheelMoved (wheelIndex, (float) slider.getValue());
}

void WheelView::sliderDragEnded (juce::Slider*)
{
    // The pitch wheel springs back to its centre; the modulation wheel stays put.
    if (wheelIndex == pitchWheel)
        slider.setValue (0.5, juce::sendNotificationAsync);
}
