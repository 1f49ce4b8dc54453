// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/PendingValue.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Told when the user (or a reported MIDI move) changes a wheel. */
class WheelViewDelegate
{
public:
    virtual ~WheelViewDelegate() = default;

    /** index 0 is the pitch wheel, 1 the modulation wheel; value 0..1. */
    virtual void wheelMoved (int index, float value) = 0;
};

/** Draws a wheel as a tinted track with a solid thumb. */
class WheelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    static constexpr juce::uint32 accentColour = 0xff00b8f8;
};

/** A pitch or modulation wheel of the performance strip.

    pendingMove is posted on the audio thread by the strip when the processor reports a
    wheel move and applied by refresh on the message thread. */
class WheelView : public juce::Component,
                  private juce::Slider::Listener
{
public:
    WheelView (WheelViewDelegate* delegate, int wheelIndex);
    ~WheelView() override;

    void resized() override;

    /** Message thread: shows a reported move, if one is waiting, without reporting it
        back to the delegate. */
    void refresh();

    /** Audio-thread safe: hands a reported move to the next refresh. */
    void setPendingValue (float value) noexcept;

    static constexpr int pitchWheel = 0;
    static constexpr int modulationWheel = 1;

    WheelViewDelegate* delegate = nullptr;
    WheelLookAndFeel lookAndFeel;
    const int wheelIndex;
    juce::Slider slider;
    PendingValue pendingMove;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WheelView)
};
