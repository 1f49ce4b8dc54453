// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/XYControlView.h"

/** One filter's magnitude response, dragged like a pad: across sets the cutoff on the note
    scale, up the resonance in dB. The area under the curve is filled; the engine's
    modulated values show as a second, translucent curve; a label reads the values.

    The curves are caches rebuilt (with the label) in resized and in the periodic refresh
    after a change, so paint only draws. The point is held where it is let go. */
class FilterView : public XYControlView
{
public:
    FilterView();
    ~FilterView() override = default;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void repaintIfNeeded() override;
    void positionToParameter (float position, juce::RangedAudioParameter* parameter, const ParameterAxis* axis) override;

    /** The closed response outline for these values in the current size. */
    juce::Path createResponsePath (float frequency, float resonance) const;
    /** Both display values are attached (the engine reports the modulated filter). */
    bool hasDisplayValues() const noexcept { return xDisplay != nullptr && yDisplay != nullptr; }

    const juce::Path& getResponsePath() const noexcept { return responsePath; }
    const juce::Path& getModulatedPath() const noexcept { return modulatedPath; }

    int filterType = 0;
    int stages = 1;
    juce::Label valueLabel;

private:
    /** Rebuilds the curves and the label from the parameters' current values. */
    void rebuild();

    juce::Path responsePath;
    juce::Path modulatedPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterView)
};
