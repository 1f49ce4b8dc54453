// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/ButtonContainers.h"
#include "containers/SliderContainer.h"
#include "containers/ParameterBinding.h"
#include "containers/UIContainer.h"
#include "containers/ViewGestureBracket.h"
#include "views/ButtonLookAndFeel.h"
#include "views/TableWindows.h"
#include "views/WaveshaperWindow.h"

/** A waveshaper's transfer curve; with two extra parameters the window drags them. */
class WaveshaperViewContainer : public UIContainer
{
public:
    WaveshaperViewContainer (ParameterBase* main, ParameterBase* vertical, ParameterBase* horizontal, std::string caption);
    ~WaveshaperViewContainer() override;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void setAccentColour (juce::Colour colour) override;
    void setDimmed (bool shouldBeDimmed) override;
    void resized() override;

    WaveshaperWindow window;
    ViewGestureBracket gestures;
};

/** What the table waveshaper and the wavetable composites share: a window with a "2D"/"3D"
    toggle, an untitled vertical slider at the right for the main parameter and a
    horizontal one along the bottom for the second. */
class TableCompositeContainer : public UIContainer
{
public:
    TableCompositeContainer (ParameterBase* main, ParameterBase* second, std::string caption, TablePointerWindow& window,
                             bool startsStacked, float rightFraction, float bottomFraction);
    ~TableCompositeContainer() override;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** The toggle's click: the window's mode follows it and its caches are dropped. */
    virtual void viewToggled() = 0;

    juce::ToggleButton viewToggle;
    ButtonLookAndFeel toggleLookAndFeel;
    SliderContainer mainSlider, secondSlider;
    /** An outside flag that receives the toggle state; none by default. */
    bool* stackedTarget = nullptr;
    ParameterBase* mainParameter = nullptr;
    ParameterBase* secondParameter = nullptr;
    ViewGestureBracket gestures;

protected:
    /** Adds the window, the sliders and the toggle; called by the derived constructor. */
    void addParts();

    TablePointerWindow& tableWindow;
    const std::atomic<float>* mainDisplay = nullptr;
    const std::atomic<float>* secondDisplay = nullptr;

private:
    float rightFraction, bottomFraction;
};

/** The table waveshaper with its "Asym"/"Sym" switch captioned "SYMMETRY". Until an owner
    hands the window a table it draws only its grid. */
class TableWaveshaperViewContainer : public TableCompositeContainer
{
public:
    TableWaveshaperViewContainer (ParameterBase* main, ParameterBase* second, ParameterBase* symmetry, std::string caption);
    ~TableWaveshaperViewContainer() override;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void setAccentColour (juce::Colour colour) override;
    void refresh() override;
    void resized() override;
    void viewToggled() override;

    TableWaveshaperWindow window;
    OnOffContainer symmetrySwitch;
    /** Raised by the toggle when no owner gave the window a flag of its own. */
    std::atomic<bool> ownTableChanged { false };
};

/** The wavetable with its frames; the frames and their count come from an owner. */
class WavetableViewContainer : public TableCompositeContainer
{
public:
    WavetableViewContainer (ParameterBase* main, ParameterBase* second, std::string caption);
    ~WavetableViewContainer() override;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void setAccentColour (juce::Colour colour) override;
    void setDimmed (bool shouldBeDimmed) override;
    void refresh() override;
    void viewToggled() override;

    WavetableWindow window;
    /** The owner's frame data: count source and changed flag (none by default). */
    const int* frameCountSource = nullptr;
    std::atomic<bool>* framesChanged = nullptr;
    float lastMain = 0.0f, lastSecond = 0.0f;
};
