// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/UIView.h"
#include "views/ViewGesture.h"

#include <array>
#include <atomic>
#include <vector>

/** A horizontal range with two thumbs over a note-scale frequency axis: the low and the
    high corner of a band. The thumbs split the bar into three coloured segments; two labels
    read the frequencies in Hz. A press near a thumb drags it; a press between them, well
    clear of both, drags both. One press is one gesture.

    The view owns its axis records. The thumb positions are atomics: the container's
    listener may set them from any thread; the labels follow in refresh, not in paint. */
class DoubleSliderView : public UIView
{
public:
    DoubleSliderView();
    ~DoubleSliderView() override = default;

    enum DragMode
    {
        dragLow = 0,
        dragHigh = 1,
        dragBoth = 2,
        dragNone = 3
    };

    /** (n(value) - n(min)) / (n(max) - n(min)) on the note scale; not limited. */
    static void frequencyToProportion (float value, std::atomic<float>& proportion, const ParameterAxis& axis);
    /** Writes the frequency at a proportion of the axis (the parameter limits it). */
    static void setFrequencyFromProportion (float proportion, juce::RangedAudioParameter* parameter, const ParameterAxis& axis);

    /** Follows a parameter change by id (low first); any thread. */
    void setParameterValue (const juce::String& parameterId, float plainValue);
    /** Message thread: the labels from the parameters, and a repaint when marked. */
    void refresh();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    ParameterAxis lowAxis, highAxis;
    juce::RangedAudioParameter* lowParameter = nullptr;
    juce::RangedAudioParameter* highParameter = nullptr;
    std::atomic<float> lowPosition { 0.0f }, highPosition { 0.0f };
    float pressPosition = 0.0f, lowAtPress = 0.0f, highAtPress = 0.0f;
    juce::AudioProcessorValueTreeState* state = nullptr;
    int dragMode = dragNone;
    std::atomic<bool> needsRepaint { false };
    std::array<bool, 3> segmentFaded { false, false, false };
    std::vector<juce::Colour> segmentColours { juce::Colour (0xff54bd61), juce::Colour (0xff00b8f8), juce::Colour (0xffff6759) };
    juce::Label lowLabel, highLabel;
    ViewGesture gesture;

    /** "440 Hz": a label's text for a frequency. */
    static juce::String labelText (float frequency);

private:
    void dragStep (float x);
    void updateLabels();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoubleSliderView)
};
