// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/CurveSequencerStepFooter.h"

#include "views/LayoutMetrics.h"

#include <cmath>

// Paints the footer under a step as a block of the step's colour, with a stroked icon of its curve
// shape drawn centred over it. The icon sits between a quarter and three quarters of the height
// and is min(1.5 x its height, half the width) wide. A 40 by 20 footer gives top 5, bottom 15,
// width 15, cap radius 3 and ends at 12.5 and 27.5. Shape 0 is a box, 1 is a level line with end
// caps, 2 and 3 are a rise and a fall, 4 is an eased rise with caps, and any other number draws
// nothing.
juce::Path CurveSequencerStepFooter::makeShapeIcon (int shape, float width, float height)
{
    const auto top = height * 0.25f;
    const auto bottom = height - top;
    const auto c = juce::jmin ((bottom - top) * 1.5f, width * 0.5f);
    const auto r = c / 5.0f;
    const auto middle = (top + bottom) / 2.0f;
    const auto x1 = (width - c) / 2.0f;
    const auto x2 = x1 + c;
    const auto pi = juce::MathConstants<float>::pi;

    // Open end-caps of the ramps: a half circle round the left point from the top
    // round the left side, and one round the right point from the bottom round the right.
    auto halfCircles = [&] (juce::Path& p, float leftY, float rightY) {
        p.addCentredArc (x1, leftY, r, r, 0.0f, 0.0f, -pi, true);
        p.addCentredArc (x2, rightY, r, r, 0.0f, pi, 0.0f, true);
    };

    juce::Path p;
    switch (shape)
    {
        case 0:
            p.startNewSubPath (x1, bottom);
            p.lineTo (x1, top);
            p.lineTo (x2, top);
            p.lineTo (x2, bottom);
            break;
        case 1:
            halfCircles (p, middle, middle);
            // The line starts a new subpath so that it is not joined to the caps' arcs.
            p.startNewSubPath (x2, middle);
            p.lineTo (x1, middle);
            break;
        case 2:
            p.startNewSubPath (x1, bottom);
            p.lineTo (x2, top);
            break;
        case 3:
            p.startNewSubPath (x1, top);
            p.lineTo (x2, bottom);
            break;
        case 4:
            halfCircles (p, bottom, top);
            p.startNewSubPath (x1, bottom);
            for (int k = 0; k <= 10; ++k)
            {
                // k = 5 gives g = 0.5, the midpoint of the rise, and the 11 points follow the same
                // eased shape that the step draws.
                const auto g = 0.5f + 0.5f * std::sin (pi * (float) k / 10.0f - pi / 2.0f);
                p.lineTo (x1 + (x2 - x1) * (float) k / 10.0f, bottom + (top - bottom) * g);
            }
            p.lineTo (x2, top);
            break;
        default:
            break;
    }
    return p;
}

void CurveSequencerStepFooter::paint (juce::Graphics& g)
{
    // Dimming drops the fill to an alpha of 0x33.
    g.setColour (dimmed ? colour.withAlpha ((juce::uint8) 0x33) : colour);
    g.fillAll();

    const auto icon = makeShapeIcon (curve, (float) getWidth(), (float) getHeight());
    g.setColour (dimmed ? juce::Colour (0x66ffffff) : juce::Colour (0xffffffff));
    g.strokePath (icon, juce::PathStrokeType (getLineThickness (this), juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
