// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The base of the editor's full-area overlays (About, preset browser, control editor):
    a dark rounded panel over the content area, hidden by a press on the overlay outside
    that area. Hiding reports nothing; owners that need to know watch the visibility. */
class Overlay : public juce::Component
{
public:
    Overlay() = default;
    ~Overlay() override = default;

    /** The panel inside the overlay, in its own coordinates; the whole overlay after
        resized (subclasses set a smaller one in their own resized). */
    juce::Rectangle<int> contentArea;
    /** The panel's alpha, 0..1; each subclass sets it. */
    float opacity = 1.0f;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    static constexpr juce::uint32 panelColour = 0xff1d1d1d;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
};
