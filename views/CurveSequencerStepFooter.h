// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The strip under a sequencer step: the step's colour with a white icon of its shape. */
class CurveSequencerStepFooter : public juce::Component
{
public:
    CurveSequencerStepFooter() = default;
    ~CurveSequencerStepFooter() override = default;

    void paint (juce::Graphics& g) override;

    /** The icon of a shape (0 hold, 1 ramp, 2 rise, 3 fall, 4 smooth) in a footer of
        the given size; empty for any other shape. */
    static juce::Path makeShapeIcon (int shape, float width, float height);

    int curve = 0;
    juce::Colour colour { 0xff00b8f8 };
    bool dimmed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveSequencerStepFooter)
};
