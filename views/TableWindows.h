// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/UIView.h"
#include "views/ViewGesture.h"

#include <atomic>

/** What the table waveshaper and the wavetable windows share: pointing writes two
    parameters, the main one by height (0 at the bottom to 100 at the top), the second by
    place (-100 at the left to 100 at the right). A press is one undo step and one gesture. */
class TablePointerWindow : public UIView
{
public:
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::RangedAudioParameter* mainParameter = nullptr;
    juce::RangedAudioParameter* secondParameter = nullptr;
    ViewGesture gesture;

private:
    void write (juce::Point<float> p);
};

/** A waveshaper defined by a table of transfer curves (rows of 400 points): flat (a grid
    and the current curve) or stacked (up to five rows in perspective and the current curve).
    The table and its flags belong to the waveshaper's owner; until it hands them over the
    window draws only its frame and grid. */
class TableWaveshaperWindow : public TablePointerWindow
{
public:
    TableWaveshaperWindow() = default;

    /** From the container's periodic refresh: follows the table, the display values and
        the reset request, and repaints only after a change. */
    void refreshIfValuesChanged();

    /** The pixel point of a table value at x fraction and depth. */
    juce::Point<float> tablePointToScreen (float xFraction, float value, float depth) const noexcept;
    /** The curve at table position p (0..1), interpolated between neighbouring rows. */
    void createTablePath (float position, juce::Path& path) const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const std::atomic<float>* positionDisplay = nullptr;
    const std::atomic<float>* secondDisplay = nullptr;
    const float* table = nullptr;
    const int* rowCount = nullptr;
    std::atomic<bool>* tableChanged = nullptr;
    std::atomic<bool>* reset = nullptr;

    static constexpr size_t pointsPerRow = 400;
    static constexpr size_t mostRowsDrawn = 5;
    size_t rows = 2;
    size_t rowsDrawn = 2;
    float lastPosition = 0.0f;
    float lastSecond = 0.0f;
    bool stacked = false;

    const juce::Path& getStackedPath() const noexcept { return stackedPath; }
    const juce::Path& getCurrentPath() const noexcept { return currentPath; }

private:
    juce::Path gridPath, stackedPath, currentPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableWaveshaperWindow)
};

/** The frames of a wavetable, stacked from back to front or flat, the current frame in
    white. The samples belong to whoever places the container; without them only the
    frame is drawn. */
class WavetableWindow : public TablePointerWindow
{
public:
    WavetableWindow() = default;

    juce::Point<float> framePointToScreen (size_t index, float value, float depth) const noexcept;
    void createFramePath (float position, juce::Path& path) const;
    /** Empties both curve caches (after a change of the table, counts or mode). */
    void invalidate();
    /** Empties the current frame's cache only (after a move of the position). */
    void invalidateCurrentFrame();

    void paint (juce::Graphics& g) override;
    void resized() override;

    const float* table = nullptr;
    size_t pointsPerFrame = 400;
    size_t frameCount = 2;
    size_t rowCount = 2;
    static constexpr size_t maxRows = 6;
    float position = 0.0f;
    float second = 0.0f;
    bool stacked = true;

    const juce::Path& getFramesPath() const noexcept { return framesPath; }
    const juce::Path& getCurrentPath() const noexcept { return currentPath; }

private:
    juce::Path framesPath, currentPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetableWindow)
};
