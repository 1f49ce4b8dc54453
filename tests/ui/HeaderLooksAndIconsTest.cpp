// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the header's button looks and the icon paths: wrong fonts or fills for a state,
// outlines that ignore a disabled parent, and icons that leave their box or move with
// arguments they should ignore.
#include "support/UiHarness.h"
#include "views/EmbeddedFont.h"
#include "views/HeaderLookAndFeels.h"
#include "views/IconPath.h"

#include <gtest/gtest.h>

using namespace dktest;

// The expected numbers are fixed for a 28-pixel-high button: corner 7 and text height 19.6. The
// label font, at 24 for a 30-pixel label, is a separate path.
TEST (PresetButtonLookAndFeel, TextButtonCornerAndFonts)
{
    PresetButtonLookAndFeel laf;
    juce::TextButton button;
    button.setSize (100, 28);
    EXPECT_EQ (PresetButtonLookAndFeel::cornerSize (28), 7);
    EXPECT_NEAR (laf.getTextButtonFont (button, 28).getHeight(), 19.6f, 1.0e-4f);
    // Compares typeface pointers, so any other font with the same metrics still fails.
    EXPECT_EQ (laf.getTextButtonFont (button, 28).getTypefacePtr().get(), getEmbeddedTypeface().get());

    juce::Label label;
    label.setSize (80, 30);
    EXPECT_NEAR (laf.getLabelFont (label).getHeight(), 24.0f, 1.0e-4f);
}

// Outline colour comes from textColourOnId. With only the second flag set, the expected fill is
// the fixed 0xff3f3f3f rather than anything taken from the button's colours. With both flags set,
// it is buttonOnColourId.
TEST (PresetButtonLookAndFeel, FillsAndOutlinesByState)
{
    juce::TextButton button;
    const juce::Colour fill (0xff303030), on (0xffeee2df), outline (0xff00b8f8);
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::buttonOnColourId, on);
    button.setColour (juce::TextButton::textColourOnId, outline);

    EXPECT_EQ (PresetButtonLookAndFeel::backgroundFill (button, false, false), fill);
    EXPECT_EQ (PresetButtonLookAndFeel::backgroundFill (button, true, false), juce::Colour (0xff3f3f3f));
    EXPECT_EQ (PresetButtonLookAndFeel::backgroundFill (button, true, true), on);
    EXPECT_EQ (PresetButtonLookAndFeel::outlineColour (button), outline);

    // Disabled itself, or through its parent: the darker outline.
    const auto darker = juce::Colour (0xff0083b1);
    button.setEnabled (false);
    EXPECT_EQ (PresetButtonLookAndFeel::outlineColour (button), darker);
    button.setEnabled (true);
    // A JUCE component reports itself disabled when an ancestor is disabled, so this case checks
    // that outlineColour asks the button's effective state, not just its own flag.
    juce::Component parent;
    parent.addAndMakeVisible (button);
    parent.setEnabled (false);
    EXPECT_EQ (PresetButtonLookAndFeel::outlineColour (button), darker);
    parent.setEnabled (true);
    EXPECT_EQ (PresetButtonLookAndFeel::outlineColour (button), outline);
    // Detached so that the render below draws the button alone at its own origin.
    parent.removeChildComponent (&button);

    // Drawn: fill inside, outline on the edge.
    PresetButtonLookAndFeel laf;
    button.setLookAndFeel (&laf);
    button.setSize (100, 28);
    const auto image = render (button);
    // (10, 14) is well inside the rounded body. (50, 0) is the middle of the top edge, where only
    // the outline is drawn.
    EXPECT_TRUE (pixelNear (image, 10, 14, fill, 3));
    EXPECT_TRUE (pixelNear (image, 50, 0, outline, 3));
    // laf is declared after button and is destroyed first, so the button must drop its pointer to
    // it before the test ends.
    button.setLookAndFeel (nullptr);
}

// A fully transparent textColourOffId stands for "no outline colour". Each pass builds a fresh
// toggle so nothing from the first pass carries over.
TEST (PresetButtonLookAndFeel, ToggleOutlineOnlyWhenItsColourIsSet)
{
    PresetButtonLookAndFeel laf;
    for (bool withOutline : { false, true })
    {
        juce::ToggleButton toggle;
        toggle.setLookAndFeel (&laf);
        toggle.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff303030));
        toggle.setColour (juce::TextButton::textColourOffId, withOutline ? juce::Colour (0xffff0000) : juce::Colour (0x00000000));
        toggle.setSize (200, 52);
        const auto image = render (toggle);
        // The pill's top edge at y = 1; 0.04 x 50 = 2 pixels of outline.
        const auto edge = pixel (image, 100, 1);
        // The red outline is recognised by strong red and weak green. When the colour is
        // transparent, the same pixel must not pass this test.
        EXPECT_EQ (edge.getRed() > 200 && edge.getGreen() < 60, withOutline) << describe (edge);
        // The middle of the 52-pixel-high pill shows the background fill in both passes.
        EXPECT_TRUE (pixelNear (image, 100, 26, juce::Colour (0xff303030), 3));
        toggle.setLookAndFeel (nullptr);
    }
}

// The heights at 40 pixels are fixed values. At 2 pixels, the expected 0.1 is not 2 × 25.92 / 40,
// so very small heights are pinned as a case of their own.
TEST (AppNameButtonLookAndFeel, NameAndVersionHeights)
{
    EXPECT_NEAR (AppNameButtonLookAndFeel::nameFontHeight (40), 25.92f, 1.0e-4f);
    EXPECT_NEAR (AppNameButtonLookAndFeel::versionFontHeight (40), 15.12f, 1.0e-4f);
    EXPECT_FLOAT_EQ (AppNameButtonLookAndFeel::nameFontHeight (2), 0.1f);

    AppNameButtonLookAndFeel laf;
    juce::TextButton button ("IGNORED");
    button.setLookAndFeel (&laf);
    button.setSize (200, 40);
    // Only drawButtonText is called, into a bare image, so no background or outline pixels can be
    // mistaken for text.
    const auto image = renderWith (200, 40, [&] (juce::Graphics& g) { laf.drawButtonText (g, button, false, false); });
    // White name at the top left, accent version at the bottom left.
    const auto white = boundsOfPixels (image, [] (juce::Colour c) { return c.getAlpha() > 200 && c.getSaturation() < 0.1f; });
    const auto accent = boundsOfPixels (image, [] (juce::Colour c) { return c.getAlpha() > 200 && coloursNear (c, juce::Colour (0xff00b8f8), 40); });
    // ASSERT stops the test here, because the edge checks below mean nothing on an empty
    // rectangle.
    ASSERT_FALSE (white.isEmpty());
    ASSERT_FALSE (accent.isEmpty());
    EXPECT_LT (white.getY(), 10);
    EXPECT_GT (accent.getBottom(), 30);
    EXPECT_LT (white.getX(), 6);
    EXPECT_LT (accent.getX(), 10);
    button.setLookAndFeel (nullptr);
}

namespace
{
// Builds new instances on each call, each paired with a short name used only for the failure
// trace.
std::vector<std::pair<const char*, std::unique_ptr<IconPath>>> allIcons()
{
    std::vector<std::pair<const char*, std::unique_ptr<IconPath>>> icons;
    icons.emplace_back ("undo", std::make_unique<UndoPath>());
    icons.emplace_back ("dice", std::make_unique<DicePath>());
    icons.emplace_back ("web", std::make_unique<WebUrlPath>());
    icons.emplace_back ("pack", std::make_unique<PresetPackPath>());
    icons.emplace_back ("star", std::make_unique<StarPath>());
    return icons;
}
} // namespace

TEST (IconPath, EveryIconLiesInItsBoxAndIgnoresItsOrigin)
{
    // Boxes at least as wide as high: the die's square and the star are sized by the height.
    const juce::Point<float> sizes[] = { { 16, 16 }, { 100, 100 }, { 60, 30 }, { 37, 29 } };
    // The vector returned by allIcons is a temporary that the range-for keeps alive for the whole
    // loop.
    for (auto& [name, icon] : allIcons())
        for (auto size : sizes)
        {
            SCOPED_TRACE (juce::String (name) + " " + size.toString());
            const auto path = icon->createPath (0, 0, size.x, size.y);
            ASSERT_FALSE (path.isEmpty());
            EXPECT_TRUE (juce::Rectangle<float> (0, 0, size.x, size.y).contains (path.getBounds())) << path.getBounds().toString();
            // Comparing path strings exactly shows that the x and y arguments change nothing: the
            // icon always draws at the box's top left.
            EXPECT_EQ (icon->createPath (10, 10, size.x, size.y).toString(), path.toString());
        }
}

TEST (IconPath, GeometryInAHundredSquare)
{
    DicePath dice;
    const auto die = dice.createPath (0, 0, 100, 100);
    // The die's square runs from 18 to 82 on both axes.
    EXPECT_TRUE (boundsNear (die.getBounds(), { 18, 18, 64, 64 }, 0.01f));
    // The dots: circles of radius 2 about 50 and 50 +- 16, each starting at its centre.
    std::vector<juce::Point<float>> starts;
    // Collects the start point of every sub-path. The first is the square's outline, and the five
    // after it are the dots, so the dots are compared from starts[1] on.
    for (juce::Path::Iterator it (die); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            starts.push_back ({ it.x1, it.y1 });
    ASSERT_EQ (starts.size(), 6u);
    const juce::Point<float> centres[] = { { 50, 50 }, { 34, 34 }, { 34, 66 }, { 66, 34 }, { 66, 66 } };
    for (int i = 0; i < 5; ++i)
        EXPECT_LT (starts[(size_t) i + 1].getDistanceFrom (centres[i]), 0.01f) << i;

    UndoPath undo;
    const auto arrow = undo.createPath (0, 0, 100, 100);
    // Tip at (30, 30); the arc about (50, 50) of radius 20 reaches x = 70 and y = 70.
    EXPECT_TRUE (boundsNear (arrow.getBounds(), { 30, 24, 40, 46 }, 0.05f)) << arrow.getBounds().toString();
    // The first element of the arrow path is its tip.
    juce::Path::Iterator it (arrow);
    ASSERT_TRUE (it.next());
    EXPECT_FLOAT_EQ (it.x1, 30.0f);
    EXPECT_FLOAT_EQ (it.y1, 30.0f);

    PresetPackPath pack;
    // The pack icon spans 18 to 82 across and 25 to 75 down.
    EXPECT_TRUE (boundsNear (pack.createPath (0, 0, 100, 100).getBounds(), { 18, 25, 64, 50 }, 0.01f));
}

TEST (IconPath, StarIsCentredByTheHeight)
{
    StarPath star;
    const auto wide = star.createPath (0, 0, 200, 100);
    // In a 200 × 100 box the centre is at 50, not 100, so the horizontal place follows the height
    // rather than the width.
    EXPECT_NEAR (wide.getBounds().getCentreX(), 50.0f, 1.0f);
    EXPECT_NEAR (wide.getBounds().getY(), 15.0f, 0.01f); // the first point straight up
}
