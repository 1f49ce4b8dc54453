// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the editor's button look: toggles and push buttons drawn in the wrong colour for
// their state, texts not cut or substituted, and icons that leave their area or draw for
// names they do not know.
#include "support/UiHarness.h"
#include "views/ButtonLookAndFeel.h"

#include <gtest/gtest.h>

using namespace dktest;

namespace
{
// The default accent: the colour expected below for frames, on fills and normal push buttons.
const juce::Colour accent (0xff00b8f8);

// Compares red, green and blue only, with both alphas forced to 255, because the tests check alpha
// on its own with a different tolerance.
bool rgbNear (juce::Colour a, juce::Colour b, int tolerance = 10)
{
    return coloursNear (a.withAlpha ((juce::uint8) 255), b.withAlpha ((juce::uint8) 255), tolerance);
}

/** A toggle of w x h with its own look-and-feel, drawn at an editor height. */
struct ToggleFixture
{
    ToggleFixture (int w, int h, float editorHeight = 708.0f)
    {
        button.setLookAndFeel (&laf);
        button.setSize (w, h);
        hosted = std::make_unique<HostedComponent> (button, editorHeight);
    }
    // Unhosts the button first, then detaches laf, so the button refers to no look-and-feel when
    // the members are destroyed.
    ~ToggleFixture()
    {
        hosted.reset();
        button.setLookAndFeel (nullptr);
    }

    // The state is set without notification, so drawing triggers no click callbacks.
    juce::Image draw (bool on)
    {
        button.setToggleState (on, juce::dontSendNotification);
        return render (button);
    }

    ButtonLookAndFeel laf;
    juce::ToggleButton button;
    std::unique_ptr<HostedComponent> hosted;
};
} // namespace

TEST (ButtonLookAndFeel, ToggleBoxAndFrameColoursFollowTheState)
{
    struct Case
    {
        const char* name;
        bool on, dimmed, stateColours, gradient, frame;
        juce::Colour inside; // a pixel inside the box, away from the text
        int insideAlpha;
        juce::Colour frameColour; // the left edge of the box
        int frameAlpha;           // -1: no frame (same as inside)
    };
    const juce::Colour onFill (0xffeee2df), offFill (0xff00b8f8);
    // Off without state colours leaves the box empty but framed in the accent; dimming lowers both
    // alphas to 0x66; state colours fill with onColour when on; the off gradient without a frame
    // shows offColour at 0x33 near the bottom.
    const Case cases[] = {
        { "on", true, false, false, false, true, accent, 255, accent, 255 },
        { "on dimmed", true, true, false, false, true, accent, 0x66, accent, 0x66 },
        { "off", false, false, false, false, true, {}, 0, accent, 255 },
        { "off dimmed", false, true, false, false, true, {}, 0, accent, 0x66 },
        { "on, state colours", true, false, true, false, true, onFill, 255, onFill, 255 },
        { "off, gradient without frame", false, false, true, true, false, offFill, 0x33, offFill, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToggleFixture f (120, 40);
        f.laf.dimmed = c.dimmed;
        f.laf.useStateColours = c.stateColours;
        // onColour and offColour are set in every case but matter only where useStateColours is
        // on; the other cases expect the accent.
        f.laf.onColour = onFill;
        f.laf.offColour = offFill;
        f.laf.offGradient = c.gradient;
        f.laf.drawsFrame = c.frame;
        const auto image = f.draw (c.on);

        // Near the bottom, left of the centred text.
        const auto inside = pixel (image, 6, 36);
        EXPECT_NEAR (inside.getAlpha(), c.insideAlpha, 12);
        // The colour is compared only where something is drawn, since the RGB of a transparent
        // pixel means nothing.
        if (c.insideAlpha > 0)
        {
            EXPECT_TRUE (rgbNear (inside, c.inside, 30)) << describe (inside);
        }

        const auto edge = pixel (image, 0, 20);
        // Without a frame the left edge may show at most the gradient's alpha of 0x33, plus
        // tolerance; anything above counts as a frame.
        if (c.frameAlpha < 0)
            EXPECT_LT (edge.getAlpha(), 0x33 + 8) << "a frame was drawn";
        else
        {
            EXPECT_NEAR (edge.getAlpha(), c.frameAlpha, 12);
            EXPECT_TRUE (rgbNear (edge, c.frameColour)) << describe (edge);
        }
    }
}

TEST (ButtonLookAndFeel, OffGradientRunsFromDarkToTheOffColour)
{
    ToggleFixture f (60, 100);
    f.laf.useStateColours = true;
    f.laf.offGradient = true;
    f.laf.drawsFrame = false;
    f.laf.offColour = juce::Colour (0xffc08040);
    f.laf.offText = "";
    const auto image = f.draw (false);
    // The top row (y 0) must match a darker colour and the bottom row (y 99) offColour itself,
    // both at alpha 0x33, so the gradient runs from top to bottom.
    EXPECT_TRUE (pixelNear (image, 30, 0, juce::Colour (0xff4c3319).withAlpha ((juce::uint8) 0x33), 10));
    EXPECT_TRUE (pixelNear (image, 30, 99, juce::Colour (0xffc08040).withAlpha ((juce::uint8) 0x33), 10));
}

TEST (ButtonLookAndFeel, ToggleTextIsSubstitutedAndCut)
{
    ButtonLookAndFeel laf;
    // An empty text is replaced by ON or OFF according to the state; any other text is kept.
    EXPECT_EQ (laf.toggleText ("", true), "ON");
    EXPECT_EQ (laf.toggleText ("", false), "OFF");
    EXPECT_EQ (laf.toggleText ("SYNC", false), "SYNC");

    const struct
    {
        int limit;
        juce::String text, shown;
    } cases[] = {
        { 3, "HARMONIC", "HAR" },
        { -1, "HARMONIC", "HARMONIC" },
        { 0, "HARMONIC", "HARMONIC" },
        { 8, "HARMONIC", "HARMONIC" },
        { 2, juce::String (juce::CharPointer_UTF8 ("\xc3\x84\xc3\x96\xc3\x9c")), juce::String (juce::CharPointer_UTF8 ("\xc3\x84\xc3\x96")) },
    };
    for (const auto& c : cases)
    {
        laf.maxCharacters = c.limit;
        EXPECT_EQ (laf.toggleText (c.text, true), c.shown) << c.limit;
    }

    // The other name of the same field.
    laf.maxTextLength = 1;
    EXPECT_EQ (laf.toggleText ("AB", true), "A");
}

TEST (ButtonLookAndFeel, ToggleTextFontAndBox)
{
    ButtonLookAndFeel laf;
    // Arguments are width, height and the default font height. The 30 asked for is cut to 18 in a
    // height of 20, and the 18-high box is centred, (20 - 18) / 2 = 1 from the top.
    auto layout = laf.toggleTextLayout (100.0f, 20.0f, 30.0f);
    EXPECT_FLOAT_EQ (layout.fontHeight, 18.0f);
    EXPECT_EQ (layout.box, juce::Rectangle<int> (0, 1, 100, 18));

    laf.fontFollowsHeight = true;
    // With fontFollowsHeight the font becomes 12 for a height of 20, yet the text box keeps the
    // same 18-high place.
    layout = laf.toggleTextLayout (100.0f, 20.0f, 30.0f);
    EXPECT_FLOAT_EQ (layout.fontHeight, 12.0f);
    EXPECT_EQ (layout.box, juce::Rectangle<int> (0, 1, 100, 18));

    // A small default font keeps its height; the lower limit is a tenth of the height.
    laf.fontFollowsHeight = false;
    // In a height of 40, a 10 font stays 10, while a 1 font is raised to 4, a tenth of 40.
    EXPECT_FLOAT_EQ (laf.toggleTextLayout (100.0f, 40.0f, 10.0f).fontHeight, 10.0f);
    EXPECT_FLOAT_EQ (laf.toggleTextLayout (100.0f, 40.0f, 1.0f).fontHeight, 4.0f);
}

TEST (ButtonLookAndFeel, OnTextIsBlackOnTheAccentEvenWhenDimmed)
{
    for (bool dimmed : { false, true })
    {
        ToggleFixture f (120, 40);
        f.laf.dimmed = dimmed;
        const auto image = f.draw (true);
        // Counts near-black, near-opaque pixels in the region around the centred text, so dimming
        // must not fade the text along with the box.
        const auto opaqueBlack = countPixels (image, { 30, 5, 60, 30 }, [] (juce::Colour c) { return c.getAlpha() > 240 && c.getBrightness() < 0.15f; });
        EXPECT_GT (opaqueBlack, 10) << "dimmed " << dimmed;
    }
}

TEST (ButtonLookAndFeel, PushButtonColours)
{
    ButtonLookAndFeel laf;
    // The first argument picks the over colour and the second the down colour, which wins when
    // both are set; dimming changes only the alpha.
    EXPECT_EQ (laf.pushButtonColour (false, false), accent);
    EXPECT_EQ (laf.pushButtonColour (true, false), juce::Colour (0xff48ccfa)); // brighter by 0.4
    EXPECT_EQ (laf.pushButtonColour (false, true), juce::Colours::white);
    EXPECT_EQ (laf.pushButtonColour (true, true), juce::Colours::white);
    laf.dimmed = true;
    EXPECT_EQ (laf.pushButtonColour (false, false), accent.withAlpha ((juce::uint8) 0x66));

    // Drawn: a pill in the state's colour, its corners left empty.
    laf.dimmed = false;
    juce::TextButton button;
    button.setLookAndFeel (&laf);
    button.setSize (120, 30);
    HostedComponent hosted (button);
    // Each button state is drawn in turn; (15, 15) lies in the pill's middle row, and the corners
    // (0, 0) and (119, 29) fall outside its rounding.
    const struct
    {
        juce::Button::ButtonState state;
        juce::Colour colour;
    } states[] = { { juce::Button::buttonNormal, accent },
                   { juce::Button::buttonOver, juce::Colour (0xff48ccfa) },
                   { juce::Button::buttonDown, juce::Colours::white } };
    for (const auto& s : states)
    {
        button.setState (s.state);
        const auto image = render (button);
        EXPECT_TRUE (pixelNear (image, 15, 15, s.colour, 4)) << (int) s.state;
        EXPECT_EQ (pixel (image, 0, 0).getAlpha(), 0);
        EXPECT_EQ (pixel (image, 119, 29).getAlpha(), 0);
    }
    // Detaches the look-and-feel before the locals are destroyed.
    button.setLookAndFeel (nullptr);
}

TEST (ButtonLookAndFeel, PushButtonTextBox)
{
    // Arguments are width, height and font height. A 20 font gets a 20-high box at y (30 - 20) / 2
    // = 5; a 50 font is held to 24 at y 3; a 1 font still gets 3, at y 13 with the half pixel
    // dropped.
    EXPECT_EQ (ButtonLookAndFeel::pushButtonTextBox (100, 30, 20.0f), juce::Rectangle<int> (0, 5, 100, 20));
    EXPECT_EQ (ButtonLookAndFeel::pushButtonTextBox (100, 30, 50.0f), juce::Rectangle<int> (0, 3, 100, 24));
    EXPECT_EQ (ButtonLookAndFeel::pushButtonTextBox (100, 30, 1.0f), juce::Rectangle<int> (0, 13, 100, 3));
}

TEST (ButtonLookAndFeel, NamedIconsLieInTheirAreaAtEverySize)
{
    // Square, offset, wide and tall areas, so an icon that ignores the origin or the aspect leaves
    // its area.
    const juce::Rectangle<float> areas[] = { { 0, 0, 20, 20 }, { 10, 5, 60, 30 }, { 0, 0, 200, 100 }, { 3, 40, 30, 90 } };
    for (const auto& name : ButtonLookAndFeel::namedIcons())
        for (auto area : areas)
        {
            SCOPED_TRACE (name + " in " + area.toString());
            juce::Path outline, filled;
            ASSERT_TRUE (ButtonLookAndFeel::buildNamedIcon (name, area, 1.5f, outline, filled));
            EXPECT_FALSE (outline.isEmpty());
            juce::Path all (outline);
            all.addPath (filled);
            const auto bounds = all.getBounds();
            // Both paths together must stay within the area plus 1 on each side and span more than
            // half its width, so an icon cannot shrink to a point.
            EXPECT_TRUE (area.expanded (1.0f).contains (bounds)) << bounds.toString();
            EXPECT_GT (bounds.getWidth(), 0.5f * area.getWidth());
        }

    // Exact, case-sensitive names; anything else draws nothing.
    for (const char* unknown : { "Sin", "SIN", "", "triangle", "forward/" })
    {
        juce::Path outline, filled;
        EXPECT_FALSE (ButtonLookAndFeel::buildNamedIcon (unknown, { 0, 0, 50, 50 }, 1.0f, outline, filled)) << unknown;
        EXPECT_TRUE (outline.isEmpty() && filled.isEmpty());
    }
}

TEST (ButtonLookAndFeel, SineRunsAcrossTheIconAndRoutingsHaveDots)
{
    const juce::Rectangle<float> area (0, 0, 100, 100);
    juce::Path outline, filled;
    ASSERT_TRUE (ButtonLookAndFeel::buildNamedIcon ("sin", area, 1.0f, outline, filled));
    // From x0 = 15 to the 200th point at 0.995 of the icon width, over the full swing.
    EXPECT_TRUE (boundsNear (outline.getBounds(), { 15.0f, 25.0f, 0.995f * 70.0f, 50.0f }, 0.6f)) << outline.getBounds().toString();
    // The sine is drawn as an outline only.
    EXPECT_TRUE (filled.isEmpty());
    int points = 0;
    for (juce::Path::Iterator it (outline); it.next();)
        ++points;
    EXPECT_EQ (points, 201); // the start and all 200 points

    const struct
    {
        const char* name;
        int dots;
    } routings[] = { { "serial", 1 }, { "parallel2", 2 }, { "parallel4", 4 }, { "forward", 1 }, { "forward/forward", 2 } };
    for (const auto& r : routings)
    {
        juce::Path o, dots;
        ASSERT_TRUE (ButtonLookAndFeel::buildNamedIcon (r.name, area, 1.0f, o, dots));
        // Each dot starts its own sub-path in the filled path, so counting sub-path starts counts
        // dots.
        int subPaths = 0;
        for (juce::Path::Iterator it (dots); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                ++subPaths;
        EXPECT_EQ (subPaths, r.dots) << r.name;
    }
}

TEST (ButtonLookAndFeel, IconModeDrawsTheIconNamedByTheText)
{
    ToggleFixture f (80, 40);
    f.laf.iconMode = true;
    f.button.setButtonText ("sqr");
    auto image = f.draw (false);
    // Counts opaque near-white pixels in the area where the icon is drawn.
    const auto whiteInIcon = [&] (const juce::Image& i) { return countPixels (i, { 12, 10, 56, 20 }, [] (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() > 0.9f; }); };
    EXPECT_GT (whiteInIcon (image), 20);

    f.button.setButtonText ("Sqr");
    image = f.draw (false);
    // "Sqr" names no icon, as names are case-sensitive, so nothing white is drawn.
    EXPECT_EQ (whiteInIcon (image), 0);
}

TEST (ButtonLookAndFeel, PowerSymbolIsOpaqueOnlyWhenOn)
{
    // 60 x 60: the symbol's square is 36 wide at (12, 12); its stem runs up from the centre.
    for (bool dimmed : { false, true })
    {
        ToggleFixture f (60, 60);
        f.laf.iconMode = true;
        f.laf.powerIcon = true;
        f.laf.dimmed = dimmed; // plays no part
        auto image = f.draw (true);
        // (30, 20) lies on the stem above the centre: the full accent when on, the accent at alpha
        // 0x66 when off.
        EXPECT_TRUE (pixelNear (image, 30, 20, accent, 6));
        image = f.draw (false);
        EXPECT_TRUE (pixelNear (image, 30, 20, accent.withAlpha ((juce::uint8) 0x66), 6));
        // No box behind it.
        EXPECT_EQ (pixel (image, 2, 2).getAlpha(), 0);
    }
}

TEST (ButtonLookAndFeel, RecordSymbolIsADotOffAndASquareOn)
{
    ToggleFixture f (80, 80, 590.0f);
    f.laf.iconMode = true;
    f.laf.recordIcon = true;
    // t is read after hosting, since the ring's expected position below is computed from it.
    const auto t = getLineThickness (&f.button);
    // The area is 40 wide at (20, 20).
    auto image = f.draw (false);
    EXPECT_TRUE (pixelNear (image, 40, 40, juce::Colours::red, 4));
    EXPECT_TRUE (pixelNear (image, 24, 40, juce::Colours::red, 4)); // inside the dot
    // The ring sits 4t left of the area's edge at x 20 and is sampled with a wide tolerance.
    const auto ringX = (int) std::round (20.0f - 4.0f * t);
    EXPECT_TRUE (pixelNear (image, ringX, 40, juce::Colour (0xffeee2df), 40));

    image = f.draw (true);
    EXPECT_TRUE (pixelNear (image, 40, 40, juce::Colours::red, 4));
    // Switched on, the square is narrower than the dot on the middle row: x 24, red when off, is
    // now empty.
    EXPECT_EQ (pixel (image, 24, 40).getAlpha(), 0); // outside the square
    EXPECT_TRUE (pixelNear (image, 30, 30, juce::Colours::red, 4));
}
