// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/LookedContainer.h"
#include "views/CustomSlider.h"
#include "views/SliderLookAndFeel.h"

#include <atomic>
#include <string>
#include <vector>

class DSPKernel;

/** One continuous parameter as a vertical slider with its value text. The slider is bound
    by a JUCE slider attachment (host gestures and undo steps around every drag); the
    kernel's display value of the parameter (the modulated value) goes to the look-and-feel
    as a second indicator. Also the building block of composite containers. */
class SliderContainer : public LookedContainer<SliderLookAndFeel>
{
public:
    SliderContainer (ParameterBase* parameter, std::string caption, std::vector<std::string> valueLabels);
    ~SliderContainer() override;

    void setParameter (ParameterBase* newParameter) override;
    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    /** Hands a changed display value to the look-and-feel and repaints; nothing else. */
    void refresh() override;
    void resized() override;

    bool isAttached() const noexcept { return attached; }

    CustomSlider slider;
    /** Narrower by the title height (less 6 px); set by the pitch editor, then laid out. */
    bool narrow = false;
    float lastDisplayValue = 0.0f;

protected:
    /** The kernel of the state's processor; null when there is none. */
    DSPKernel* kernel = nullptr;
    bool attached = false;
};

/** A rotary knob; optionally with an activity dot fed by a display-only slot, which lights
    on each new pulse and fades over seven ticks. */
class KnobContainer : public SliderContainer
{
public:
    KnobContainer (ParameterBase* parameter, std::string caption, std::vector<std::string> valueLabels);

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void refresh() override;
    void paint (juce::Graphics& g) override;

    /** Brightness after one tick without a new pulse. */
    static float fadedLevel (float level) noexcept;

    /** Display-only slot whose first display value drives the dot; set by the builder. */
    ParameterBase* activityParameter = nullptr;
    /** Read only: the kernel's array is never written here. */
    const std::atomic<float>* activityDisplay = nullptr;
    float activityLevel = 0.0f;

private:
    /** The activity value of the last tick: a pulse is a positive value that differs. */
    float lastActivityValue = 0.0f;
};

/** A knob that draws a named icon (shaped by its value) instead of the value text. */
class WaveformKnobContainer : public KnobContainer
{
public:
    WaveformKnobContainer (ParameterBase* parameter, std::string caption, std::string iconName);
};
