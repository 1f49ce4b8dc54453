// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <utility>

/** Four pairs of travelling sine curves; a click pauses and resumes them. */
class MultiCurvesComponent : public juce::AnimatedAppComponent
{
public:
    MultiCurvesComponent();

    void update() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** Adds milliseconds to the elapsed time unless paused (the frame callback's work). */
    void advance (int milliseconds);
    /** The y of point k of curve j in layer n. */
    float curveY (int layer, int curve, int k) const;

    bool paused = false;
    int elapsed = 0;
    float pointCount = 70.0f;
    int layerCount = 2;
    int curveCount = 4;
    float curveSpread = 0.4f, layerSpread = 0.6f;
    float strongAmplitude = 1.0f, weakAmplitude = 0.4f;
    bool allStrong = false;
    float lineFactor = 0.5f, speed = 5.0f, brightness = 1.0f;
    std::array<std::pair<juce::Colour, juce::Colour>, 4> colours;
    int centreY = 0;
    float stepX = 0.0f, phaseStep = 0.0f;
};

/** One wing of the firefly figure; its brightness follows a level. */
class FireflyWing : public juce::Component
{
public:
    explicit FireflyWing (int index = 0) : wingIndex (index) { setInterceptsMouseClicks (false, false); }

    /** 1 / (2 - cos(sqrt(level))): full colour at 0, a third at its darkest. */
    static float brightnessOf (float level) noexcept;
    juce::Colour colour() const noexcept;
    /** The outline in a design space of 1000 units per axis. */
    juce::Path designOutline() const;

    void paint (juce::Graphics& g) override;

    int wingIndex = 0;
    float level = 0.0f;
    bool useSecondColour = false;
};
