// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/UIContainer.h"
#include "views/ViewGesture.h"

#include <array>
#include <optional>
#include <vector>

/** A phaser display drawn by the container itself: a note-scale frequency grid inside a
    pinched outline, and gradient bars at the notches an owner supplies. A horizontal drag
    moves the frequency parameter by 127 semitones per width, as one gesture. */
class PhaserViewContainer : public UIContainer
{
public:
    PhaserViewContainer (ParameterBase* main, ParameterBase* frequency, std::string caption);

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** x of a frequency as a fraction of the width (note 13 at the left, 138 at the right). */
    static float proportionOfFrequency (float hz) noexcept;
    /** The bars of the notches in a display of this size (empty without notch data). */
    juce::Path notchBars (float width, float height) const;

    juce::AudioProcessorValueTreeState* state = nullptr;
    int notchCount = 1;
    float barWidth = 4.0f;
    float gradientAlpha = 1.0f;
    std::optional<std::array<float, 2>> notchNotes, notchDepths;
    juce::Point<int> dragStart;
    float dragStartNote = 0.0f;
    ParameterBase* frequencyParameter = nullptr;
    juce::RangedAudioParameter* frequencyHostParameter = nullptr;
    static constexpr int lowestNote = 13, highestNote = 138;
    std::vector<int> majorFrequencies { 100, 1000, 10000 };
    std::vector<int> minorFrequencies { 20, 30, 40, 50, 60, 80, 90, 200, 300, 400, 500, 600, 800, 900, 2000, 3000, 4000, 5000, 6000, 8000, 9000, 20000 };
    ViewGesture gesture;

private:
    juce::Path outline;
    bool dragging = false;
};
