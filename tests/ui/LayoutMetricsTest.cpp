// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the editor's scale helpers: fonts and strokes that do not follow the editor's
// height, two editors drawing with each other's metrics, and the embedded typeface.
#include "support/UiHarness.h"
#include "views/EmbeddedFont.h"
#include "views/LayoutMetrics.h"

#include <gtest/gtest.h>

namespace
{
struct ScaleCase
{
    float editorHeight;
    float fontHeight;
    float line;
    float thinLine;
    float thickLine;
};

// The design (K = 590, page tabs and performance strip: content fraction 250 / 360).
const ScaleCase designCases[] = {
    { 295.0f, 11.3812f, 1.0f, 0.5f, 2.50386f }, // the stroke floors at 1
    { 590.0f, 22.7623f, 1.70718f, 0.85359f, 5.00772f },
    { 708.0f, 27.3148f, 2.04861f, 1.02431f, 6.00926f },
};
} // namespace

TEST (LayoutMetrics, FontsAndStrokesFollowTheEditorHeight)
{
    for (const auto& c : designCases)
    {
        SCOPED_TRACE (c.editorHeight);
        const auto m = dktest::metricsAtHeight (c.editorHeight);
        EXPECT_NEAR (getDefaultFont (m).getHeight(), c.fontHeight, 1.0e-3f);
        EXPECT_NEAR (getLineThickness (m), c.line, 1.0e-4f);
        EXPECT_NEAR (getThinLineThickness (m), c.thinLine, 1.0e-4f);
        EXPECT_NEAR (getThickLineThickness (m), c.thickLine, 1.0e-4f);
        EXPECT_NEAR (m.padUnit(), c.thickLine * 0.5f, 1.0e-4f);
    }
}

TEST (LayoutMetrics, OnePageEditorWithoutStripAtItsOwnHeight)
{
    const auto m = EditorLayoutMetrics::forBaseHeight (360.0f, false, false);
    EXPECT_FLOAT_EQ (m.pageTabsHeight, 0.0f);
    EXPECT_FLOAT_EQ (m.performanceStripHeight, 0.0f);
    EXPECT_NEAR (m.drawingScale(), 0.902778f, 1.0e-5f);
    EXPECT_NEAR (getDefaultFont (m).getHeight(), 18.0556f, 1.0e-3f);
    EXPECT_NEAR (getLineThickness (m), 1.354167f, 1.0e-5f);
    EXPECT_NEAR (getThickLineThickness (m), 3.972222f, 1.0e-5f);

    // Twice the height doubles the font and every stroke above its floor.
    const auto twice = m.atHeight (720.0f);
    EXPECT_NEAR (getDefaultFont (twice).getHeight(), 2.0f * 18.0556f, 2.0e-3f);
    EXPECT_NEAR (getLineThickness (twice), 2.0f * 1.354167f, 1.0e-5f);
    EXPECT_NEAR (getThickLineThickness (twice), 2.0f * 3.972222f, 1.0e-5f);
}

TEST (LayoutMetrics, StrokesNeverFallBelowTheirFloors)
{
    const auto tiny = EditorLayoutMetrics::forBaseHeight (590.0f, true, true).atHeight (20.0f);
    EXPECT_FLOAT_EQ (getLineThickness (tiny), 1.0f);
    EXPECT_FLOAT_EQ (getThinLineThickness (tiny), 0.5f);
    EXPECT_FLOAT_EQ (getThickLineThickness (tiny), 2.0f);

    // Untouched metrics (every field 1) give the floors and a font of height 1.
    const EditorLayoutMetrics unset;
    EXPECT_FLOAT_EQ (getDefaultFont (unset).getHeight(), 1.0f);
    EXPECT_FLOAT_EQ (getLineThickness (unset), 1.0f);
    EXPECT_FLOAT_EQ (getThickLineThickness (unset), 2.0f);
}

TEST (LayoutMetrics, EachEditorKeepsItsOwnMetrics)
{
    // Two editors open at different sizes: a view inside each draws with its own editor's
    // metrics, whichever was laid out last.
    LayoutMetricsHost small (dktest::metricsAtHeight (295.0f)), large (dktest::metricsAtHeight (708.0f));
    juce::Component wrapper, viewInSmall, viewInLarge;
    small.addChildComponent (wrapper);
    wrapper.addChildComponent (viewInSmall);
    large.addChildComponent (viewInLarge);

    EXPECT_NEAR (getDefaultFont (&viewInSmall).getHeight(), 11.3812f, 1.0e-3f);
    EXPECT_NEAR (getDefaultFont (&viewInLarge).getHeight(), 27.3148f, 1.0e-3f);
    large.metrics.currentHeight = 590.0f;
    EXPECT_NEAR (getLineThickness (&viewInLarge), 1.70718f, 1.0e-4f);
    EXPECT_FLOAT_EQ (getLineThickness (&viewInSmall), 1.0f);

    // Outside any editor the design height applies.
    juce::Component loose;
    EXPECT_NEAR (getDefaultFont (&loose).getHeight(), 22.7623f, 1.0e-3f);
    EXPECT_NEAR (getThickLineThickness(), 5.00772f, 1.0e-4f);
}

TEST (LayoutMetrics, DefaultFontsAreIndependentCopies)
{
    auto a = getDefaultFont();
    const auto b = getDefaultFont();
    a.setHeight (50.0f);
    EXPECT_NEAR (b.getHeight(), 22.7623f, 1.0e-3f);
    EXPECT_NEAR (getDefaultFont().getHeight(), 22.7623f, 1.0e-3f);
    EXPECT_FLOAT_EQ (getEmbeddedFont().getHeight(), 14.0f);
}

TEST (EmbeddedFont, ThreeWeightsOfTheOneFamilyAreCarriedInTheProgram)
{
    const EmbeddedFontWeight weights[] = { EmbeddedFontWeight::light, EmbeddedFontWeight::regular, EmbeddedFontWeight::bold };
    float previousWidth = 0.0f;
    for (auto w : weights)
    {
        auto face = getEmbeddedTypeface (w);
        ASSERT_NE (face, nullptr);
        EXPECT_TRUE (face->getName().containsIgnoreCase ("Oswald")) << face->getName();
        // The same typeface on every call; the font wraps it.
        EXPECT_EQ (face.get(), getEmbeddedTypeface (w).get());
        EXPECT_EQ (getEmbeddedFont (w).getTypefacePtr().get(), face.get());

        // Real outlines: a string has width, and heavier weights are wider.
        auto font = getEmbeddedFont (w);
        font.setHeight (40.0f);
        const auto width = font.getStringWidthFloat ("HARMONY");
        EXPECT_GT (width, previousWidth);
        previousWidth = width;

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "O", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        EXPECT_GT (outline.getBounds().getHeight(), 10.0f);
    }
}
