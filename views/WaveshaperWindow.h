// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/UIView.h"
#include "views/ViewGesture.h"

#include <vector>

/** A waveshaper's transfer curve over a square of +-1.2 units with a grid at 0 and +-1.
    With both parameters bound, a drag moves the vertical one by 100 per unit upwards and
    the horizontal one by one per 1.2 units across; a press is one undo step and one
    gesture. */
class WaveshaperWindow : public UIView
{
public:
    WaveshaperWindow() = default;

    /** The shape's output at x, without the wobble (shapes 0..11; others give nothing). */
    static float shapeValue (int shapeType, float x, float drive);
    /** The curve's points in units (x, y with the wobble), in drawing order. */
    std::vector<juce::Point<float>> curvePoints() const;
    /** The whole curve in pixels, from the left edge at -1 to the right edge at +1. */
    juce::Path transferCurve() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::AudioProcessorValueTreeState* state = nullptr;
    const ParameterBase* verticalParameter = nullptr;
    const ParameterBase* horizontalParameter = nullptr;
    juce::RangedAudioParameter* verticalHost = nullptr;
    juce::RangedAudioParameter* horizontalHost = nullptr;
    juce::Colour curveColour { UIView::defaultAccent };
    int shapeType = 0;
    float drive = 1.0f;
    float wobbleAmount = 0.0f;
    float wobbleRate = 0.0f;
    float offset = 0.0f;
    float range = 1.2f;
    juce::Point<int> dragStart;
    float verticalStart = 0.0f, horizontalStart = 0.0f;
    ViewGesture gesture;

private:
    juce::Path gridPath, offsetPath;
};
