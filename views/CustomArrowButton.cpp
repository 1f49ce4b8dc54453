// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/CustomArrowButton.h"

// Builds a triangle in the unit square pointing right, then rotates it about the square's centre
// by direction full turns. For example, 0.5 is a half turn, so the tip points left.
CustomArrowButton::CustomArrowButton (const juce::String& name, float direction, juce::Colour c)
    : juce::ArrowButton (name, direction, c)
{
    arrowPath.startNewSubPath (0.0f, 0.0f);
    arrowPath.lineTo (0.0f, 1.0f);
    arrowPath.lineTo (1.0f, 0.5f);
    arrowPath.closeSubPath();
    arrowPath.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * direction, 0.5f, 0.5f));
    colour = c;
}

// The side leaves 5 pixels of margin to the left and right, and the square is centred vertically.
// A width of 10 or less gives an empty square, and paintButton then draws nothing.
juce::Rectangle<float> CustomArrowButton::arrowBounds (int width, int height, bool down) noexcept
{
    // While pressed, the arrow shifts one pixel right and down.
    const auto offset = down ? 1 : 0;
    const auto side = width - 10;
    return juce::Rectangle<int> (5 + offset, (height - side) / 2 + offset, side, side).toFloat();
}

void CustomArrowButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto target = arrowBounds (getWidth(), getHeight(), down);
    if (target.isEmpty())
        return;

    // Scales a copy so the stored unit path stays unscaled; the arrow is stretched to fill the
    // target square.
    auto p = arrowPath;
    p.applyTransform (p.getTransformToScaleToFit (target, false));

    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 76), down ? 2 : 4, {}).drawForPath (g, p);
    g.setColour (colour);
    g.fillPath (p);
}
