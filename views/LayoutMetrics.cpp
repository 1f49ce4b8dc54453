// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/LayoutMetrics.h"

#include "views/EmbeddedFont.h"

EditorLayoutMetrics EditorLayoutMetrics::forBaseHeight (float K, bool hasPageTabs, bool hasPerformanceStrip) noexcept
{
    EditorLayoutMetrics m;
    // Every height is a multiple of L, so contentFraction does not depend on K. With tabs and a
    // strip it is 1 − 110/360 ≈ 0.694; with neither it is 1 − 35/360 ≈ 0.903. At K = 590, L ≈
    // 1.639 and the header is about 57.4 px.
    const auto L = K / 360.0f;
    m.baseHeight = K;
    m.currentHeight = K;
    m.lineWidth = 1.5f * L;
    m.fontHeight = 20.0f * L;
    m.padWidth = 2.2f * L;
    m.headerHeight = 35.0f * L;
    m.pageTabsHeight = hasPageTabs ? 25.0f * L : 0.0f;
    m.performanceStripHeight = hasPerformanceStrip ? 50.0f * L : 0.0f;
    m.contentFraction = (K - m.headerHeight - m.pageTabsHeight - m.performanceStripHeight) / K;
    return m;
}

const EditorLayoutMetrics& EditorLayoutMetrics::design() noexcept
{
    // The function-local static is built once, on the first call; C++ makes that initialisation
    // thread-safe.
    static const auto metrics = forBaseHeight ((float) designHeight, true, true);
    return metrics;
}

const EditorLayoutMetrics& findLayoutMetrics (const juce::Component* component) noexcept
{
    // The search starts at the component itself, so the nearest source wins and a nested source
    // hides any above it.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* source = dynamic_cast<const LayoutMetricsSource*> (c))
            return source->getLayoutMetrics();

    // A null component or a tree with no source falls back to the design metrics.
    return EditorLayoutMetrics::design();
}

namespace
{
/** max (1, s * unit): the product in single precision, the floor taken in double. */
float flooredStroke (const EditorLayoutMetrics& m, float unit) noexcept
{
    // s is recomputed here from the fields rather than through drawingScale, then floored at 1
    // pixel.
    const float scaled = m.currentHeight / m.baseHeight * m.contentFraction * unit;
    return (float) juce::jmax (1.0, (double) scaled);
}
} // namespace

juce::Font getDefaultFont (const EditorLayoutMetrics& m)
{
    auto font = getEmbeddedFont();
    // The font height is s × fontHeight with no floor, unlike the strokes.
    font.setHeight (m.currentHeight / m.baseHeight * m.contentFraction * m.fontHeight);
    return font;
}

juce::Font getDefaultFont (const juce::Component* component)
{
    return getDefaultFont (findLayoutMetrics (component));
}

float getLineThickness (const EditorLayoutMetrics& m) noexcept { return flooredStroke (m, m.lineWidth); }
float getLineThickness (const juce::Component* c) noexcept { return getLineThickness (findLayoutMetrics (c)); }

// The halving comes after the floor, so a thin line can be as narrow as 0.5 pixels.
float getThinLineThickness (const EditorLayoutMetrics& m) noexcept { return getLineThickness (m) * 0.5f; }
float getThinLineThickness (const juce::Component* c) noexcept { return getThinLineThickness (findLayoutMetrics (c)); }

// Because the floor comes before the doubling, the thick line is never under 2 pixels.
float getThickLineThickness (const EditorLayoutMetrics& m) noexcept { return flooredStroke (m, m.padWidth) * 2.0f; }
float getThickLineThickness (const juce::Component* c) noexcept { return getThickLineThickness (findLayoutMetrics (c)); }
