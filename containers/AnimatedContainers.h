// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/UIContainer.h"
#include "views/AnimatedViews.h"
#include "views/GranulizerViews.h"

#include <array>
#include <atomic>

/** The granulizer: a floor grid with the grains animating over it at 30 frames per second. */
class GranulizerViewContainer : public UIContainer
{
public:
    GranulizerViewContainer (ParameterBase* main, std::string caption);

    void attachToState (juce::AudioProcessorValueTreeState&) override {}
    void paint (juce::Graphics&) override {}
    void resized() override;

    GranulizerViewBackground background;
    GrainsComponent grains;
};

/** Travelling curves that animate on their own. */
class MultiOscilloscopeContainer : public UIContainer
{
public:
    MultiOscilloscopeContainer (ParameterBase* main, std::string caption);

    void attachToState (juce::AudioProcessorValueTreeState&) override {}
    void refresh() override;
    void resized() override;

    MultiCurvesComponent curves;
    bool needsRepaint = false;
};

/** "A4": a note's name with its octave (note 60 is "C4"). */
juce::String noteNameWithOctave (int note);

/** A firefly figure whose wings follow two display values of the slot, with two labels
    for the frequencies in values 2 and 3. The wings are placed in the refresh, not in
    paint. */
class FireflyViewContainer : public UIContainer
{
public:
    FireflyViewContainer (ParameterBase* main, std::string caption);

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void paint (juce::Graphics&) override {}
    void refresh() override;
    void resized() override;

    /** The three-line label text of a frequency: note name, offset in semitones, Hz. */
    static juce::String frequencyText (float hz);
    /** Places the wings for the last levels. */
    void layOutWings();

    juce::Label leftLabel, rightLabel;
    std::array<FireflyWing, 4> wings { FireflyWing (0), FireflyWing (1), FireflyWing (2), FireflyWing (3) };
    const std::atomic<float>* wingValues = nullptr;
    const std::atomic<float>* labelValues = nullptr;
    std::array<float, 2> lastWingValues {}, lastLabelValues {};
    bool wingFlag = false;
    bool lastWingFlag = false;
};
