// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/ButtonContainers.h"
#include "containers/ParameterBinding.h"
#include "containers/UIContainer.h"
#include "containers/ViewGestureBracket.h"
#include "views/DoubleFilterView.h"
#include "views/DoubleSliderView.h"

/** A two-thumb range over a low and a high frequency parameter; the control's values are
    the three segment colours (below, between, above the thumbs). */
class DoubleSliderContainer : public UIContainer,
                              public juce::AudioProcessorValueTreeState::Listener
{
public:
    DoubleSliderContainer (ParameterBase* low, ParameterBase* high, std::string caption, std::vector<juce::uint32> values);
    ~DoubleSliderContainer() override;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void parameterChanged (const juce::String& id, float value) override;
    void refresh() override;
    void setDimmed (bool shouldBeDimmed) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    DoubleSliderView view;
    ParameterBase* highParameter = nullptr;
    ViewGestureBracket gestures;

private:
    StateListenerRegistration listening { *this };
};

/** Two filters in series drawn as one response with a handle each; per filter a frequency,
    a resonance, an optional gain and an optional on/off switch (shown as "LP" and "HP"). */
class DoubleFilterContainer : public UIContainer,
                              public juce::AudioProcessorValueTreeState::Listener
{
public:
    using FilterParameters = DoubleFilterView::Parameters;

    DoubleFilterContainer (FilterParameters first, FilterParameters second, std::string caption);
    ~DoubleFilterContainer() override;

    /** Sorts slots by kind into the two filters: frequencies (type 8), resonances (dB with
        "Res" in the id), gains (other dB) and switches (on/off); the first of a kind goes to
        filter 1, later ones to filter 2; other kinds are skipped. */
    static std::pair<FilterParameters, FilterParameters> sortByKind (const std::vector<ParameterBase*>& slots);

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void parameterChanged (const juce::String& id, float value) override;
    void refresh() override;
    void setAccentColour (juce::Colour colour) override;
    void setDimmed (bool shouldBeDimmed) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    DoubleFilterView view;
    std::unique_ptr<OnOffContainer> switchA, switchB;
    juce::Colour lighterAccent, darkerAccent;
    ViewGestureBracket gestures;

private:
    StateListenerRegistration listening { *this };
};
