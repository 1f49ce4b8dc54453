// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/GranulizerViews.h"

#include "views/LayoutMetrics.h"

#include <cmath>

namespace GranulizerPerspective
{
// Divides by depth so that x/d from -1 to 1 spans the width, with y pointing up. For example, x
// 0.1, y 0, d 0.2 at 400×300 gives (300, 150). (-1, -1) is the fallback point just outside the
// top-left corner.
juce::Point<float> project (float x, float y, float d, float w, float h) noexcept
{
    if (d == 0.0f || std::isnan (x) || std::isnan (y))
        return { -1.0f, -1.0f };
    const auto px = (x / d + 1.0f) * 0.5f * w;
    const auto py = (1.0f - (y / d + 1.0f) * 0.5f) * h;
    // The result is checked again because an infinite or NaN size or quotient can still produce
    // NaN after the division.
    if (std::isnan (px) || std::isnan (py))
        return { -1.0f, -1.0f };
    return { px, py };
}

float fadeFactor (const GrainDisplay& grain) noexcept
{
    const auto pi = juce::MathConstants<float>::pi;
    // h is the fraction of the life taken by each ramp. The length is clamped to at least 0, and
    // sqrt(length/2000) is capped at 1, scaled by fade×10, then 1 is added and the sum doubled
    // before taking the reciprocal. With fade 0, h is 0.5; with fade 1 and length 2000, h is 1/22.
    const auto h = 1.0f / ((grain.fade * juce::jmin (std::sqrt (juce::jmax (0.0f, grain.length) / 2000.0f), 1.0f) * 10.0f + 1.0f) * 2.0f);
    // Over the ramp the factor rises from -1 at progress 0 to 1 at h (0 at h/2). paint adds 1, so
    // the stroke width goes from 0 to double.
    if (h > grain.progress)
        return std::cos (grain.progress * pi / h + pi);
    if (grain.progress > 1.0f - h)
        return std::cos ((1.0f - grain.progress) * pi / h + pi);
    return 1.0f;
}
} // namespace GranulizerPerspective

GranulizerViewBackground::GranulizerViewBackground()
{
    path.setUsingNonZeroWinding (true);
}

// Each colour channel of the accent is scaled down by the same factor, and alpha is kept.
juce::Colour GranulizerViewBackground::floorColour()
{
    const juce::Colour accent (0xff00b8f8);
    auto scale = [] (juce::uint8 c) { return (juce::uint8) ((float) c * 0.71428573f); };
    return juce::Colour (scale (accent.getRed()), scale (accent.getGreen()), scale (accent.getBlue()), accent.getAlpha());
}

void GranulizerViewBackground::resized()
{
    // Clearing the cache makes the next paint rebuild the lines at the new size.
    path.clear();
}

void GranulizerViewBackground::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    if (path.isEmpty())
    {
        auto safe = [] (float x, float y) {
            return std::isnan (x) || std::isnan (y) ? juce::Point<float> (-1.0f, -1.0f) : juce::Point<float> (x, y);
        };
        // These are 17 lines, for i from -8 to 8, that match project applied to x = 3i, y = -4 at
        // depths 0.1 and 14. The near end lies far below the view (20.5 heights down).
        for (int i = -8; i <= 8; ++i)
        {
            path.startNewSubPath (safe (((float) (3 * i) / 0.1f + 1.0f) * 0.5f * w, 20.5f * h));
            path.lineTo (safe (((float) (3 * i) / 14.0f + 1.0f) * 0.5f * w, 0.64285713f * h));
        }
        // The cross lines run from x -24 to x 24 at y -4 and depths 2, 4 … 14, which is the same
        // projection done inline.
        for (int j = 1; j <= 7; ++j)
        {
            const auto c = (float) (2 * j);
            const auto y = (1.0f - (1.0f - 4.0f / c) * 0.5f) * h;
            path.startNewSubPath (safe ((1.0f - 24.0f / c) * 0.5f * w, y));
            path.lineTo (safe ((24.0f / c + 1.0f) * 0.5f * w, y));
        }
    }
    g.setColour (floorColour());
    g.strokePath (path, juce::PathStrokeType (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

GrainsComponent::GrainsComponent()
{
    setOpaque (false);
}

void GrainsComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto t = getLineThickness (this);

    for (const auto& grain : grains)
    {
        // The offset of 0.1 keeps the depth positive for any distance of 0 or more, so project
        // does not get a zero depth from a zero distance.
        const auto d = grain.distance / 10000.0f + 0.1f;
        const auto extent = grain.length / 10000.0f * grain.progress;
        // A reversed grain grows toward the viewer; any other grain grows away.
        const auto far = grain.reversed ? d - extent : d + extent;
        const auto x = grain.horizontal * 0.1f;
        const auto y = (grain.vertical - 0.5f) * 0.2f + 0.01f;

        juce::Path stroke;
        stroke.startNewSubPath (GranulizerPerspective::project (x, y, d, w, h));
        stroke.lineTo (GranulizerPerspective::project (x, y, far, w, h));

        // An index outside the colours draws nothing rather than reading past them.
        if (grain.colourIndex < 0 || (size_t) grain.colourIndex >= colours.size())
            continue;
        // Alpha is 1 at the nearest depth of 0.1 and falls linearly to 0 at depth 10.1, a distance
        // of 100000.
        g.setColour (colours[(size_t) grain.colourIndex].withAlpha (juce::jlimit (0.0f, 1.0f, 1.0f - (d - 0.1f) / 10.0f)));
        const auto f = GranulizerPerspective::fadeFactor (grain);
        // Stroking is skipped when nothing of the component is left to draw.
        if (! g.getClipBounds().isEmpty())
            g.strokePath (stroke, juce::PathStrokeType ((f + 1.0f) * grain.width * 3.0f * t, juce::PathStrokeType::curved,
                                                        juce::PathStrokeType::rounded));
    }
    g.setColour (juce::Colour (0xffffffff));
    // The border thickness is truncated to whole pixels.
    g.drawRect (getLocalBounds().toFloat(), (float) (int) t);
}
