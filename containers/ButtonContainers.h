// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/ParameterBinding.h"
#include "containers/LookedContainer.h"
#include "views/ButtonLookAndFeel.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class SimpleButtonContainer;

/** Told about each click of a simple button. */
class SimpleButtonContainerDelegate
{
public:
    virtual ~SimpleButtonContainerDelegate() = default;
    virtual void simpleButtonClicked (SimpleButtonContainer* button) = 0;
};

/** A push button that binds no parameter and reports each click to its delegate. */
class SimpleButtonContainer : public LookedContainer<ButtonLookAndFeel>
{
public:
    SimpleButtonContainer (ParameterBase* parameter, std::string caption);
    ~SimpleButtonContainer() override;

    void attachToState (juce::AudioProcessorValueTreeState&) override {}
    void resized() override;

    void buttonClicked();

    SimpleButtonContainerDelegate* delegate = nullptr;
    juce::TextButton button;
};

//==============================================================================
/** One toggle button for an on/off parameter. Each click is one undo step and one complete
    host gesture; the button follows the parameter through the listener and the refresh. */
class OnOffContainer : public LookedContainer<ButtonLookAndFeel>,
                       public juce::AudioProcessorValueTreeState::Listener
{
public:
    OnOffContainer (ParameterBase* parameter, std::string caption, std::vector<std::string> labels);
    ~OnOffContainer() override;

    /** Two labels: on text, off text. One: both. Any other count keeps "ON" and "OFF". */
    void setStateTexts (const std::vector<std::string>& labels);

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void refresh() override;
    void resized() override;

    /** The click: inverts the state and writes it. */
    virtual void toggle();
    /** Any thread: stores the state and marks it pending. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    juce::ToggleButton button;
    juce::RangedAudioParameter* hostParameter = nullptr;
    /** A centred square a third of the width wide. */
    bool compact = false;
    std::atomic<bool> isOn { false };
    std::atomic<bool> pending { false };

protected:
    juce::AudioProcessorValueTreeState* getState() const noexcept { return listening.getState(); }

    StateListenerRegistration listening { *this };
};

/** One bit of an integer parameter as a toggle. */
class BitFlagsContainer : public OnOffContainer
{
public:
    BitFlagsContainer (ParameterBase* parameter, std::string caption, std::vector<std::string> labels, int mask);
    /** Stops listening before this class's callback goes: a host thread may be inside it. */
    ~BitFlagsContainer() override;

    void toggle() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The value with the bit set or cleared. */
    static int withBit (int value, int mask, bool on) noexcept { return on ? (value | mask) : (value & ~mask); }

    const int mask;
};

//==============================================================================
/** A two-column grid of untitled child containers, plus an optional extra child laid out
    after them (the all/none button). */
class OnOffGroupContainerBase : public UIContainer
{
public:
    OnOffGroupContainerBase (std::vector<ParameterBase*> parameters, std::string caption, std::vector<std::string> labels);
    ~OnOffGroupContainerBase() override;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void setAccentColour (juce::Colour colour) override;
    void setDimmed (bool shouldBeDimmed) override;
    void refresh() override;
    void resized() override;

    /** Puts a child in untitled, unpadded form, visible, at the end of the grid. */
    void addChild (std::unique_ptr<UIContainer> child);

    std::unique_ptr<UIContainer> masterChild;
    std::vector<std::unique_ptr<UIContainer>> children;
};

/** One untitled switch per parameter of the control. */
class OnOffGroupContainer : public OnOffGroupContainerBase
{
public:
    OnOffGroupContainer (std::vector<ParameterBase*> parameters, std::string caption, std::vector<std::string> labels);
};

/** One untitled switch per bit of an integer parameter, lowest bit first; an "ALL" master
    child (installed by the pitch editor) switches every bit on, or all off when all are on. */
class BitFlagsGroupContainer : public OnOffGroupContainerBase,
                               public SimpleButtonContainerDelegate
{
public:
    BitFlagsGroupContainer (ParameterBase* parameter, std::string caption, std::vector<std::string> labels);
    ~BitFlagsGroupContainer() override;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void simpleButtonClicked (SimpleButtonContainer* button) override;

    /** The integer part of log2 (maximum + 1). */
    static int bitCount (float maximum) noexcept;

    juce::RangedAudioParameter* hostParameter = nullptr;

private:
    juce::AudioProcessorValueTreeState* state = nullptr;
};

//==============================================================================
/** A choice parameter as a row or column of exclusive toggle buttons. Only the button that
    turns on writes, once per click; the others the radio group switches off do not. */
class RadioContainer : public LookedContainer<ButtonLookAndFeel>,
                       public juce::AudioProcessorValueTreeState::Listener
{
public:
    RadioContainer (ParameterBase* parameter, std::string caption, std::vector<std::string> labels);
    ~RadioContainer() override;

    void addButton (int index, const juce::String& text);

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void refresh() override;
    void resized() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The click of the button of choice index: acts only when it turned on. */
    void buttonClicked (juce::ToggleButton& button, int index);

    /** The value runs 0..1 over the choices instead of 0, 1, 2, ... */
    bool normalised = false;
    std::vector<std::unique_ptr<juce::ToggleButton>> buttons;
    juce::RangedAudioParameter* hostParameter = nullptr;
    bool squareButtons = false;
    bool horizontal = false;
    std::atomic<int> pendingIndex { 0 };
    std::atomic<bool> pending { false };

private:
    StateListenerRegistration listening { *this };
};
