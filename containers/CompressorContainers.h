// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/ParameterBinding.h"
#include "containers/UIContainer.h"
#include "containers/ViewGestureBracket.h"
#include "views/CompressorViews.h"

#include <array>

/** A compressor's transfer curve from five display values of its slot; dragging the
    window moves its two parameters. */
class CompressorViewContainer : public UIContainer
{
public:
    // main is the slot whose display values draw the curve; first and second are dragged through
    // the window.
    CompressorViewContainer (ParameterBase* main, ParameterBase* first, ParameterBase* second, std::string caption);
    ~CompressorViewContainer() override;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void setAccentColour (juce::Colour colour) override;
    void refresh() override;
    void resized() override;

    CompressorWindow window;
    // These are slots only; their host parameters are looked up in attachToState.
    ParameterBase* firstParameter = nullptr;
    ParameterBase* secondParameter = nullptr;
    // It holds the two host parameters and is declared after window, which is why the destructor
    // clears the window's listener.
    ViewGestureBracket gestures;
};

/** The two-threshold curve; a vertical drag moves both thresholds. */
class DoubleCompressorViewContainer : public UIContainer
{
public:
    DoubleCompressorViewContainer (ParameterBase* main, ParameterBase* first, ParameterBase* second, std::string caption);
    ~DoubleCompressorViewContainer() override;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void setAccentColour (juce::Colour colour) override;
    void setDimmed (bool shouldBeDimmed) override;
    void refresh() override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    DoubleCompressorWindow window;
    // Taken from findDisplayValues in attachToState and also handed to the window.
    const std::atomic<float>* levelDisplay = nullptr;
    ParameterBase* firstParameter = nullptr;
    ParameterBase* secondParameter = nullptr;
    ViewGestureBracket gestures;
};

/** One band: its upper and lower threshold and its two levels. */
class MultibandCompressorBandContainer : public UIContainer,
                                         public juce::AudioProcessorValueTreeState::Listener
{
public:
    // Slot 0 is the lower threshold, slot 1 the upper; slots 2 and 3 are used only when there are
    // at least four.
    MultibandCompressorBandContainer (std::vector<ParameterBase*> bandParameters, std::string name);
    ~MultibandCompressorBandContainer() override;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void parameterChanged (const juce::String& id, float value) override;
    void setAccentColour (juce::Colour colour) override;
    void setDimmed (bool shouldBeDimmed) override;
    void refresh() override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    MultibandCompressorBandView view;
    std::vector<ParameterBase*> bandParameters;
    bool hasFourParameters = false;
    // Set by MultibandCompressorContainer before attachToState; nullptr when its slot has too few
    // display values.
    const std::atomic<float>* levels = nullptr;
    // Raised by parameterChanged and setDimmed and cleared by refresh; it is atomic because
    // parameterChanged can come from any thread.
    std::atomic<bool> needsRepaint { false };
    ViewGestureBracket gestures;

private:
    // Detached in the destructor before the other members go.
    StateListenerRegistration listening { *this };
};

/** Three bands, "LOW", "MID" and "HIGH", side by side over the whole container. */
class MultibandCompressorContainer : public UIContainer
{
public:
    // The extras are split into three bands, four parameters each for exactly 12 and two each
    // otherwise, with nulls padding short lists.
    MultibandCompressorContainer (ParameterBase* main, std::vector<ParameterBase*> parameters, std::string caption);

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void setAccentColour (juce::Colour colour) override;
    void setDimmed (bool shouldBeDimmed) override;
    void refresh() override;
    void resized() override;

    // Always three after construction, in LOW, MID, HIGH order from left to right.
    std::vector<std::unique_ptr<MultibandCompressorBandContainer>> bands;
};
