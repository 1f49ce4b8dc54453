// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/ControlEditorItem.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <vector>

class ParameterBase;
class IconPath;

/** Receives a container's request to open the control editor; the editor implements it. */
class UIContainerDelegate
{
public:
    virtual ~UIContainerDelegate() = default;
    virtual void showControlEditor (std::vector<ControlEditorItem> items) = 0;
};

/** The base of every parameter-bound control group of the editor: an upper-case title
    across the top, an accent colour, a dimmed state, paddings from the editor's layout
    metrics, optional ticks at the left and right edge, and the right click that opens
    the control editor for its parameter.

    A subclass adds its controls and views, binds them to the parameter state in
    attachToState (called once by the editor, before the first refresh) and brings them
    up to date in refresh, which the editor's timer calls on the message thread.
    Parameter listener callbacks may run on any thread: they only store values and pending
    flags (atomics) that refresh applies. */
class UIContainer : public juce::Component
{
public:
    explicit UIContainer (std::string caption);
    UIContainer (ParameterBase* parameter, std::string caption);
    ~UIContainer() override;

    /** Stores the slot the container stands for. */
    virtual void setParameter (ParameterBase* newParameter);
    /** Binds the controls to the state and picks up the kernel's display values. */
    virtual void attachToState (juce::AudioProcessorValueTreeState& state) = 0;
    /** Stores the colour; subclasses pass it on to their looks, views and children. */
    virtual void setAccentColour (juce::Colour colour);
    /** Stores the flag and marks dimmedChanged; the title changes colour on the editor's
        next tick. No repaint here. */
    virtual void setDimmed (bool shouldBeDimmed);
    /** Applies pending values and new display values, and repaints only what they changed.
        The base has neither, so it repaints nothing: the editor refreshes 60 times a
        second, and a container drawn afresh on every tick costs while nothing moves. */
    virtual void refresh();

    /** 1.2 x the default font height while the title shows, else 0. */
    float getTitleHeight() const;
    float getLeftPadding() const;
    float getRightPadding() const;
    float getTopPadding() const;
    float getBottomPadding() const;
    /** The pad unit u of the current layout metrics. */
    float getPadUnit() const;
    /** Below the title, inside the paddings: where subclasses put their main control. */
    juce::Rectangle<float> getContentArea() const;

    /** Replaces the caption by its upper-case form and shows it; the layout is kept. */
    void setTitle (std::string newCaption);
    /** Takes the title out of the layout: not shown, no height reserved, label hidden. */
    void hideTitle();
    /** Puts the title back into the layout: shown, its default height, label visible. */
    void showTitle();
    /** Switches all four paddings on or off. */
    void setPaddings (bool shouldPad);

    /** The editor's timer: recolours the title when the dim state changed (white, at the
        dimmed alpha while dimmed), repaints and clears dimmedChanged. */
    void applyDimmedTitle();

    const std::string& getCaption() const noexcept { return caption; }
    ParameterBase* getParameter() const noexcept { return parameter; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    UIContainerDelegate* delegate = nullptr;
    std::vector<bool> edgeTicks { false, false };
    bool refreshesPeriodically = false;
    bool dimmed = false;
    juce::Colour accentColour { 0xff00b8f8 };
    float titleHeight = 24.0f;
    bool showsTitle = true;
    /** The attachment of slider-style containers; the base never creates it. */
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    /** Optional icon stroked over the title area. */
    std::unique_ptr<IconPath> icon;
    bool padLeft = true, padRight = true, padTop = true, padBottom = true;
    bool dimmedChanged = false;

    static constexpr juce::uint32 defaultAccent = 0xff00b8f8;
    static constexpr juce::uint8 dimmedAlpha = 0x66;

    /** Listens to the mouse of every nested child and hands presses on a child to the
        container's mouseDown. A separate listener rather than the container itself: a
        component that listens to itself gets each of its own presses twice. */
    struct ChildMouseForwarder : public juce::MouseListener
    {
        explicit ChildMouseForwarder (UIContainer& c) : owner (c) {}
        void mouseDown (const juce::MouseEvent& e) override;
        UIContainer& owner;
    };
    ChildMouseForwarder childMouse { *this };

protected:
    /** One item for this container's parameter: the caption as title, or, without a
        caption, the parameter id as a display title. */
    std::vector<ControlEditorItem> controlEditorItems() const;
    /** Asks the delegate to show the items; true when a delegate took them. */
    bool showControlEditor (std::vector<ControlEditorItem> items) const;
    /** The pressed button is the right one and a delegate is set. */
    bool isControlEditorClick (const juce::MouseEvent& e) const;

    ParameterBase* parameter = nullptr;

private:
    juce::Label titleLabel;
    std::string caption;
    juce::Path iconPathCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIContainer)
};

/** A parameter id as a title: a blank before every upper-case letter but the first, then
    all upper case ("DryWet" -> "DRY WET", "Voice1Fine" -> "VOICE1 FINE"). */
std::string toDisplayTitle (const std::string& identifier);

/** Upper-case, byte by byte. */
std::string toUpperCaseCaption (std::string text);
