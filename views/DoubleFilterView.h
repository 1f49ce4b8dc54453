// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/PendingValue.h"
#include "views/UIView.h"
#include "views/ViewGesture.h"

#include <array>
#include <atomic>
#include <optional>

/** Two filters in series, a low-pass (A) and a high-pass (B), drawn as one combined
    response over a logarithmic frequency axis, with a handle per filter: dragging a handle
    sets that filter's cutoff (across, note scale) and resonance (up, dB). An optional on/off
    toggle per filter sits above its two-line value label; the engine's modulated values
    show as a second, translucent curve.

    The view owns its axis records. setParameterValue may run on any thread and only writes
    atomics (it reads no size, which the message thread may be changing); curves, handles
    and labels are rebuilt in resized and in the periodic refresh, so paint only draws. A left press on a handle is one gesture (begin, end on release). */
class DoubleFilterView : public UIView
{
public:
    /** The descriptions of one filter: frequency and resonance required; gain optional;
        switch given for both filters or for neither. */
    struct Parameters
    {
        const ParameterBase* frequency = nullptr;
        const ParameterBase* resonance = nullptr;
        const ParameterBase* gain = nullptr;
        const ParameterBase* onOff = nullptr;
    };

    struct Filter
    {
        Parameters parameters;
        std::optional<ParameterAxis> frequencyAxis, resonanceAxis, gainAxis, switchAxis;
        juce::RangedAudioParameter* frequencyHost = nullptr;
        juce::RangedAudioParameter* resonanceHost = nullptr;
        juce::RangedAudioParameter* gainHost = nullptr;
        juce::RangedAudioParameter* switchHost = nullptr;
        const std::atomic<float>* frequencyDisplay = nullptr;
        const std::atomic<float>* resonanceDisplay = nullptr;
        const std::atomic<float>* gainDisplay = nullptr;
        float lastFrequency = 0.0f, lastResonance = 0.0f, lastGain = 0.0f;
        std::atomic<bool> enabled { false };
        std::atomic<float> xPosition { 0.0f }, yPosition { 0.0f };
        std::atomic<int> handleX { 0 }, handleY { 0 };
        /** Values heard on any thread; the handles follow them in the refresh, at the
            view's size there. */
        PendingValue pendingFrequency, pendingResonance;
        juce::Colour handleColour { 0x00000000 };
        juce::Path handlePath;
        juce::Label label;
        int type = 0;
        /** The filter's on/off toggle, created and owned by the container; laid out here. */
        juce::Component* toggle = nullptr;
    };

    DoubleFilterView (Parameters a, Parameters b);
    ~DoubleFilterView() override = default;

    /** Binds to the state: host parameters by the axis ids, enabled flags and handles.
        The container sets the display value addresses. */
    void attach (juce::AudioProcessorValueTreeState& state);

    /** Any thread: follows a change of one of the view's parameters. */
    void setParameterValue (const juce::String& parameterId, float plainValue);
    /** Message thread, from the container's refresh: rebuilds and repaints after a change. */
    void refreshIfValuesChanged();

    void positionToParameter (float position, juce::RangedAudioParameter* parameter, const ParameterAxis* axis);
    static void valueToPosition (float value, float& position, const ParameterAxis* axis);

    /** The closed combined response of these values (labels follow the values). */
    juce::Path createResponsePath (float fA, float rA, float gA, float fB, float rB, float gB);

    bool hasSwitches() const noexcept { return filters[0].switchAxis.has_value(); }
    bool hasDisplayValues() const noexcept { return filters[0].frequencyDisplay != nullptr; }
    /** Index of the filter a press at p grabs, or -1 when none is enabled. */
    int filterNearest (juce::Point<int> p) const noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::array<Filter, 2> filters;
    juce::AudioProcessorValueTreeState* state = nullptr;
    std::atomic<bool> needsRepaint { false };
    bool dragging = false;
    int draggedFilter = 0;
    bool mouseOver = false;
    juce::Point<int> lastMousePosition;
    bool nearerIsA = true;
    ViewGesture gesture;

    const juce::Path& getResponsePath() const noexcept { return responsePath; }
    const juce::Path& getModulatedPath() const noexcept { return modulatedPath; }

private:
    void rebuild();
    void updateValueLabel (int filter, float frequency, float resonance);
    void moveHandle (int filter, juce::Point<float> mouse);

    juce::Path responsePath, modulatedPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoubleFilterView)
};
