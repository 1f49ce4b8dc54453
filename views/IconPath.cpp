// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/IconPath.h"

namespace
{
/** Appends a sub-path through points given as fractions of the box. */
void addPolyline (juce::Path& p, float W, float H, std::initializer_list<juce::Point<float>> fractions)
{
    // The first point starts a new sub-path and the rest are joined by lines; the sub-path is left
    // open, and an empty list adds nothing.
    bool first = true;
    for (auto f : fractions)
    {
        if (first)
            p.startNewSubPath (f.x * W, f.y * H);
        else
            p.lineTo (f.x * W, f.y * H);
        first = false;
    }
}
} // namespace

juce::Path UndoPath::createPath (float, float, float W, float H)
{
    // The arrowhead is a closed triangle pointing left at tipX, a wide and a tall. At H 50, r is
    // 10 and a is 6.
    const auto r = 0.2f * H, a = 0.12f * H;
    const auto tipX = 0.5f * W - r;
    juce::Path p;
    p.startNewSubPath (tipX, 0.3f * H);
    p.lineTo (tipX + a, 0.3f * H - a / 2.0f);
    p.lineTo (tipX + a, 0.3f * H + a / 2.0f);
    p.closeSubPath();
    p.startNewSubPath (tipX, 0.3f * H);
    p.lineTo (0.5f * W, 0.3f * H);
    // JUCE measures angles clockwise from 12 o'clock, so the arc from 0 to π runs from the top
    // point (0.5W, 0.3H) round the right side to (0.5W, 0.7H), joined to the line before it.
    p.addCentredArc (0.5f * W, 0.5f * H, r, r, 0.0f, 0.0f, juce::MathConstants<float>::pi, false);
    p.lineTo (tipX + a / 2.0f, 0.7f * H);
    return p;
}

juce::Path DicePath::createPath (float, float, float W, float H)
{
    // The square is 0.64 of the height, centred, with corners at a tenth of its side. The five
    // pips sit at the centre and at ±a quarter side diagonally, each a circle of radius 0.02H.
    const auto s = 0.64f * H;
    juce::Path p;
    p.addRoundedRectangle ((W - s) / 2.0f, (H - s) / 2.0f, s, s, 0.1f * s, 0.1f * s, true, true, true, true);

    const auto d = 0.02f * H, q = 0.25f * s;
    const juce::Point<float> centres[] = { { 0.5f * W, 0.5f * H }, { 0.5f * W - q, 0.5f * H - q }, { 0.5f * W - q, 0.5f * H + q }, { 0.5f * W + q, 0.5f * H - q }, { 0.5f * W + q, 0.5f * H + q } };
    for (auto c : centres)
    {
        p.startNewSubPath (c);
        p.addCentredArc (c.x, c.y, d, d, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, false);
    }
    return p;
}

juce::Path WebUrlPath::createPath (float, float, float W, float H)
{
    juce::Path p;
    // The frame runs from the top middle round the left, bottom and right sides up to the right
    // middle, leaving the top-right quarter open.
    addPolyline (p, W, H, { { 0.5f, 0.15f }, { 0.15f, 0.15f }, { 0.15f, 0.85f }, { 0.85f, 0.85f }, { 0.85f, 0.5f } });
    // The arrow's head reaches 2.5 frame margins back from the corner.
    addPolyline (p, W, H, { { 0.5f, 0.5f }, { 0.85f, 0.15f }, { 1.0f - 2.5f * 0.15f, 0.15f }, { 0.85f, 0.15f }, { 0.85f, 2.5f * 0.15f } });
    return p;
}

juce::Path PresetPackPath::createPath (float, float, float W, float H)
{
    juce::Path p;
    // Closing the outline returns to (0.18, 0.25), so the top edge is raised from x 0.18 to 0.5,
    // with a step at x 0.5.
    addPolyline (p, W, H, { { 0.18f, 0.25f }, { 0.18f, 0.75f }, { 0.82f, 0.75f }, { 0.82f, 0.33f }, { 0.5f, 0.33f }, { 0.5f, 0.25f } });
    p.closeSubPath();
    return p;
}

juce::Path StarPath::createPath (float, float, float, float H)
{
    juce::Path p;
    // Only H is used: the star is centred in the H×H square at the left edge, with 5 points, an
    // inner radius of 0.15H and an outer radius of 0.35H, so it is centred in the box only when W
    // equals H.
    p.addStar ({ 0.5f * H, 0.5f * H }, 5, 0.15f * H, 0.35f * H, 0.0f);
    return p;
}
