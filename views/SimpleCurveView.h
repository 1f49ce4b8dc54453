// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/UIView.h"
#include "views/ViewGesture.h"

#include <array>
#include <optional>
#include <atomic>

/** The response curve of a MIDI performance source, bent by one parameter: a diagonal
    drag bends it (towards the lower right raises the bend, half the diagonal changes it
    by 1), a double click resets it to the default. It also draws the modulated curve and
    the source's current levels as dots. Each press and each reset is one gesture. */
class SimpleCurveView : public UIView
{
public:
    SimpleCurveView() = default;
    ~SimpleCurveView() override = default;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** The curve for an input h (-1..1) and a bend s. */
    static float curveValue (float h, float bend) noexcept;

    /** The curve's path in the rectangle for a bend. */
    juce::Path makeCurvePath (juce::Rectangle<float> area, float bend) const;

    /** Where a feedback value's dot is centred in a w by h view for a bend; nothing for
        values outside -1..1. */
    std::optional<juce::Point<float>> feedbackDotCentre (float feedbackValue, float bend, float w, float h) const;

    /** Message thread: copies the display and feedback values; true when any changed
        (the view is then marked for repainting). */
    bool refreshFromDisplayValues();

    /** Message thread: repaints when marked. */
    void repaintIfNeeded();

    /** The bend the parameter holds now (0 without a parameter). */
    float currentBend() const;

    static constexpr int maxFeedback = 16;

    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::RangedAudioParameter* hostParameter = nullptr;
    float defaultValue = 0.0f;
    const std::atomic<float>* displayValues = nullptr;
    const std::atomic<float>* feedbackValues = nullptr;
    int feedbackCount = 1;
    std::atomic<bool> needsRepaint { true };
    bool bipolar = false;
    float lastDisplayValue = 0.0f;
    float modulatedValue = 0.0f;
    std::array<float, maxFeedback> feedback {};
    juce::Point<float> dragStart;
    float dragStartValue = 0.0f;
    bool hovered = false;
    ViewGesture gesture;

private:
    void drawCurve (juce::Graphics& g, juce::Rectangle<float> area, float bend, float alpha, bool hoverAware);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleCurveView)
};
