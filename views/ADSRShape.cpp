// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/ADSRShape.h"

#include "views/LayoutMetrics.h"

juce::Path ADSRShape::makeOutline (float w, float h) const
{
    // Attack and decay each take up to a quarter of the width, and sustain holds for a fixed
    // quarter. Release spreads over what is left. With w 200, attack 1, decay 0.5 and release 0.5,
    // x1 is 50, x2 75, x3 125, and the outline ends at 162.5.
    const auto q = w * 0.25f;
    const auto x1 = q * attack;
    const auto x2 = x1 + q * decay;
    const auto y2 = (1.0f - sustain) * h;
    const auto x3 = x2 + q;

    juce::Path p;
    p.startNewSubPath (0.0f, h);
    p.lineTo (x1, 0.0f);
    p.lineTo (x2, y2);
    p.lineTo (x3, y2);
    p.lineTo (x3 + (w - x3) * release, h);
    p.closeSubPath();
    return p;
}

void ADSRShape::paint (juce::Graphics& g)
{
    const auto outline = makeOutline ((float) getWidth(), (float) getHeight());
    const auto base = juce::Colour (colour);

    // An alpha of 51 out of 255 fills at a fifth of full opacity. The stroke below scales each
    // channel to about 77%, which is darker than the fill.
    g.setColour (base.withAlpha ((juce::uint8) 51));
    g.fillPath (outline);

    auto scaled = [] (juce::uint8 c) { return (juce::uint8) ((float) c * 0.7692308f); };
    g.setColour (juce::Colour (scaled (base.getRed()), scaled (base.getGreen()), scaled (base.getBlue())));
    g.strokePath (outline, juce::PathStrokeType (getLineThickness (this), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
