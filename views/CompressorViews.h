// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/UIView.h"
#include "views/ViewGesture.h"

#include <array>
#include <atomic>
#include <vector>

/** A compressor's static transfer curve on a 60 dB square: threshold, soft knee, slope and
    make-up gain over a dashed identity diagonal, with the input level as a band under the
    curve. Dragging moves the first parameter along the rising diagonal (a full diagonal
    covers its range) and the second along the falling one (half a diagonal). */
class CompressorWindow : public UIView
{
public:
    CompressorWindow() = default;

    /** Copies the five display values; true when one changed (NaN counts as a change). */
    bool refreshFromDisplayValues();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** The open transfer curve in a square of this size for the given copies. */
    static juce::Path transferCurve (const std::array<float, 5>& values, float w, float h);

    juce::AudioProcessorValueTreeState* state = nullptr;
    /** Threshold, slope, knee half-width, input level (meter scale), make-up: consecutive
        display values of one slot; null draws the defaults of the copies. */
    const std::atomic<float>* displayValues = nullptr;
    juce::RangedAudioParameter* firstParameter = nullptr;
    juce::RangedAudioParameter* secondParameter = nullptr;
    std::array<float, 5> lastValues {};
    juce::Point<int> pressPoint;
    float firstAtPress = 0.0f, secondAtPress = 0.0f;
    ViewGesture gesture;
};

/** Dragging shared by the two threshold views: each target moves by the vertical travel
    from the press, in dB over a 60 dB range, and the upper threshold never ends below the
    lower one. A press is one undo step and one gesture. */
class ThresholdDragView : public UIView
{
public:
    static constexpr float range = 60.0f;

    /** clamp((R + v) / R, 0, 1): a level in dB as a proportion of the height. */
    static float levelToProportion (float decibels) noexcept;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::RangedAudioParameter* upperHost = nullptr;
    juce::RangedAudioParameter* lowerHost = nullptr;

    struct Target
    {
        juce::RangedAudioParameter* parameter;
        float startProportion;
    };
    std::vector<Target> dragTargets;
    float dragStartY = 0.0f;
    ViewGesture gesture;

protected:
    virtual void chooseTargets (float pointer) = 0;
    float proportionOf (juce::RangedAudioParameter* p) const;
    float decibelsAt (float pointer) const noexcept;
};

/** A two-threshold dynamics curve: expanding below the lower threshold, unity between,
    compressing above the upper one, knees 2 x knee dB wide; the input level shades the
    area under the curve. A vertical drag moves both thresholds together. */
class DoubleCompressorWindow : public ThresholdDragView
{
public:
    DoubleCompressorWindow() = default;

    /** Copies the thresholds and the level; true when one changed. */
    bool refreshFromParameters();

    void paint (juce::Graphics& g) override;
    /** The closed curve and the shape under it, in a square of this size. */
    juce::Path transferCurves (float w, float h);

    const std::atomic<float>* levelPointer = nullptr;
    float firstSlope = 0.5f, secondSlope = 2.0f, kneeWidth = 4.0f;
    bool secondInUse = true;
    float threshold1 = 0.0f, slope1 = 0.5f, threshold2 = 0.0f, slope2 = 2.0f, knee = 4.0f, level = 0.0f;
    bool inUse = true;
    bool showsLevel = true;

protected:
    void chooseTargets (float pointer) override;
};

/** One band of a multiband compressor: its upper and lower thresholds as lines with shaded
    zones beyond them, and the band's level as a bar with a marker. A drag moves the
    threshold nearest the pointer (within 3 dB), or both from between them. */
class MultibandCompressorBandView : public ThresholdDragView
{
public:
    MultibandCompressorBandView();

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    /** A four-parameter band's third and fourth; kept for the band, not drawn. */
    juce::RangedAudioParameter* thirdHost = nullptr;
    juce::RangedAudioParameter* fourthHost = nullptr;
    float level1 = -60.0f, level2 = -60.0f;
    float fillAlpha = 0.4f;
    juce::Colour upperFill, lowerFill;
    juce::Colour barColour { 0xff54bd61 };
    juce::Colour markerColour { 0xffffa600 };
    bool upperHovered = false, lowerHovered = false;

protected:
    void chooseTargets (float pointer) override;
};
