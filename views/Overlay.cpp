// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/Overlay.h"

void Overlay::resized()
{
    // The default panel is the whole overlay; subclasses that shrink it must do so after this
    // runs.
    contentArea = getLocalBounds();
}

void Overlay::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (panelColour).withAlpha (juce::jlimit (0.0f, 1.0f, opacity)));
    // The opacity is clamped before use, and the corner radius is 1.5% of the panel's height.
    g.fillRoundedRectangle (contentArea.toFloat(), 0.015f * (float) contentArea.getHeight());
}

void Overlay::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // A press inside the panel leaves the overlay open; only a press outside it hides it.
    if (! contentArea.contains (p))
        setVisible (false);
}
