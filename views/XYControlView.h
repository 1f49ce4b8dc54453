// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/UIView.h"
#include "views/ViewGesture.h"

#include <atomic>

/** A pad that edits two parameters: the horizontal position drives one, the vertical the
    other. Its container hands it the axes and parameter objects, forwards parameter
    changes through setParameterValue and repaints it through repaintIfNeeded.

    The positions and needsRepaint may be written by setParameterValue on any thread
    (the host automates from wherever it likes), so they are atomics; everything else
    belongs to the message thread. A left press starts an undo step and a gesture that
    ends with the release; right clicks are left to the container. */
class XYControlView : public UIView
{
public:
    XYControlView() = default;
    ~XYControlView() override = default;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** From the container's periodic refresh: repaints when marked. */
    virtual void repaintIfNeeded();
    /** Writes one axis' position to its parameter as a plain value. */
    virtual void positionToParameter (float position, juce::RangedAudioParameter* parameter, const ParameterAxis* axis);
    /** The position of a plain value on an axis; not clamped. */
    virtual void valueToPosition (float value, float& position, const ParameterAxis* axis);

    /** Any thread: follows a parameter change of either axis; other ids change nothing. */
    void setParameterValue (const juce::String& parameterId, float plainValue);
    /** Takes both positions from the host parameters' own (possibly skewed) ranges. */
    void updateFromParameters();
    /** Turning hold off sends the point back to its rest position. */
    void setHold (bool shouldHold);

    juce::Point<float> getPosition() const noexcept { return { xPosition.load(), yPosition.load() }; }
    /** The handle's diameter and centre as paint draws them. */
    float getHandleSize() const noexcept;
    juce::Point<float> getHandleCentre() const noexcept;

    const ParameterAxis* xAxis = nullptr;
    const ParameterAxis* yAxis = nullptr;
    juce::RangedAudioParameter* xHostParameter = nullptr;
    juce::RangedAudioParameter* yHostParameter = nullptr;
    const ParameterBase* xParameter = nullptr;
    const ParameterBase* yParameter = nullptr;
    juce::AudioProcessorValueTreeState* state = nullptr;
    const std::atomic<float>* xDisplay = nullptr;
    const std::atomic<float>* yDisplay = nullptr;
    std::atomic<bool> needsRepaint { false };
    std::atomic<float> xPosition { 0.0f };
    std::atomic<float> yPosition { 0.0f };
    juce::Point<float> restPosition;
    bool dragging = false;
    bool showsHandle = true;
    bool drawsOnlyWhileDragging = true;
    bool showsFill = true;
    bool hold = false;
    float lastDisplayX = 0.0f;
    float lastDisplayY = 0.0f;
    bool hovered = false;
    ViewGesture gesture;

protected:
    void takePositionFromMouse (const juce::MouseEvent& e);
    void writeBothPositions();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XYControlView)
};

/** The MIDI pad: crosshair and handle always shown; the point holds where it is let go
    and rests in the middle. */
class XYMidiView : public XYControlView
{
public:
    XYMidiView()
    {
        drawsOnlyWhileDragging = false;
        showsFill = false;
        hold = true;
        restPosition = { 0.5f, 0.5f };
    }
};
