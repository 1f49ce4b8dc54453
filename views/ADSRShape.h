// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The outline of an attack-decay-sustain-release envelope, drawn over the envelope's
    sliders. Each member is its slider's position as a share of its range, 0..1. */
class ADSRShape : public juce::Component
{
public:
    ADSRShape() = default;
    ~ADSRShape() override = default;

    void paint (juce::Graphics& g) override;

    /** The closed outline in a w by h area. */
    juce::Path makeOutline (float w, float h) const;

    static constexpr juce::uint32 colour = 0xffeee2df;

    float attack = 0.0f;
    float decay = 0.0f;
    float sustain = 0.0f;
    float release = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSRShape)
};
