// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the small views and looks: combo-box popups in the wrong colours or columns, an
// arrow drawn outside its square, LEDs in the wrong place or brightness, an overlay that
// paints outside its panel or closes on a press inside it.
#include "support/UiHarness.h"
#include "views/ComboBoxLookAndFeel.h"
#include "views/CustomArrowButton.h"
#include "views/EmbeddedFont.h"
#include "views/LEDView.h"
#include "views/Overlay.h"

#include <gtest/gtest.h>

using namespace dktest;

// A ticked item keeps its own colour even under the mouse. An unticked one is halved, or moved
// about a sixth of the way to white when highlighted, so 0x54 becomes 0x2a or 0x70. Without its
// own colour the look falls back to 0xff00b8f8, halved to 0xff005c7c.
TEST (ComboBoxLookAndFeel, ItemColoursByState)
{
    ComboBoxLookAndFeel laf;
    const juce::Colour own (0xff54bd61);
    const struct
    {
        const juce::Colour* colour;
        bool highlighted, ticked;
        juce::Colour expected;
    } cases[] = {
        { &own, false, true, own },
        { &own, true, true, own },                         // the current choice stays full under the mouse
        { &own, true, false, juce::Colour (0xff70c87b) },  // towards white
        { &own, false, false, juce::Colour (0xff2a5e30) }, // halved
        { nullptr, false, false, juce::Colour (0xff005c7c) },
        { nullptr, false, true, juce::Colour (0xff00b8f8) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (laf.itemColour (c.colour, c.highlighted, c.ticked), c.expected)
            << c.highlighted << c.ticked << (c.colour != nullptr);

    // Drawn as a bar at alpha 178.
    const auto image = renderWith (200, 30, [&] (juce::Graphics& g) { laf.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, false, true, false, "", "", nullptr, &own); });
    EXPECT_TRUE (pixelNear (image, 5, 5, own.withAlpha ((juce::uint8) 178), 3));
}

TEST (ComboBoxLookAndFeel, PopupBackgroundAndFixedFonts)
{
    ComboBoxLookAndFeel laf;
    laf.menuColour = juce::Colour (0xffff6759);
    const auto image = renderWith (100, 200, [&] (juce::Graphics& g) { laf.drawPopupMenuBackground (g, 100, 200); });
    // Opaque dark panel, tinted most at the top.
    EXPECT_EQ (pixel (image, 50, 0).getAlpha(), 255);
    EXPECT_GT (pixel (image, 50, 0).getRed(), pixel (image, 50, 199).getRed());
    // At the bottom the panel is the dark grey moved 13 of 255 towards the menu colour.
    EXPECT_TRUE (pixelNear (image, 50, 199, juce::Colour (0xff1d1d1d).interpolatedWith (laf.menuColour, 13.0f / 255.0f), 4));

    juce::ComboBox box;
    // Font heights are fixed and do not depend on the box. A large menu more than doubles the
    // popup font and keeps the embedded typeface.
    EXPECT_FLOAT_EQ (laf.getComboBoxFont (box).getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 22.0f);
    laf.largeMenu = true;
    EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 46.0f);
    EXPECT_EQ (laf.getPopupMenuFont().getTypefacePtr().get(), getEmbeddedTypeface().get());
}

TEST (ComboBoxLookAndFeel, BoxDrawsNothingAndPopupsGetAColumnPerTwentyItems)
{
    ComboBoxLookAndFeel laf;
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    box.setSize (120, 30);
    // 19 items fit one column, the 20th adds a second, and 40 give three: one more column for each
    // full twenty items.
    for (int i = 1; i <= 19; ++i)
        box.addItem ("Item " + juce::String (i), i);
    box.setSelectedId (3);
    {
        HostedComponent hosted (box);
        // The box is hosted only inside this scope, and the closed box itself paints nothing.
        EXPECT_TRUE (drawnBounds (render (box), 1).isEmpty());
    }

    juce::Label label;
    EXPECT_EQ (laf.getOptionsForComboBoxPopupMenu (box, label).getMinimumNumColumns(), 1);
    box.addItem ("Item 20", 20);
    EXPECT_EQ (laf.getOptionsForComboBoxPopupMenu (box, label).getMinimumNumColumns(), 2);
    EXPECT_EQ (ComboBoxLookAndFeel::minimumColumnsFor (40), 3);
    box.setLookAndFeel (nullptr);
}

TEST (CustomArrowButton, ArrowFillsItsSquareInItsColourAndDirection)
{
    // A 10-pixel square centred in 20 by 40 sits at (5, 15), and the pressed flag moves it one
    // pixel right and down.
    EXPECT_EQ (CustomArrowButton::arrowBounds (20, 40, false), juce::Rectangle<float> (5, 15, 10, 10));
    EXPECT_EQ (CustomArrowButton::arrowBounds (20, 40, true), juce::Rectangle<float> (6, 16, 10, 10));

    const juce::Colour colour (0xffff6759);
    // Direction 0 puts the tip on the right, at x 31, and 0.5 puts it on the left, at x 9.
    const struct
    {
        float direction;
        juce::Point<int> tipSide, baseSide;
    } cases[] = { { 0.0f, { 31, 20 }, { 9, 20 } }, { 0.5f, { 9, 20 }, { 31, 20 } } };
    for (const auto& c : cases)
    {
        CustomArrowButton button ("arrow", c.direction, colour);
        button.setSize (40, 40);
        const auto image = render (button);
        EXPECT_TRUE (pixelNear (image, 20, 20, colour, 4)) << c.direction;
        // The tip's side is narrow: near the tip, off the middle line, there is no fill.
        EXPECT_FALSE (coloursNear (pixel (image, c.tipSide.x, 10), colour, 40)) << c.direction;
        EXPECT_TRUE (pixelNear (image, c.baseSide.x, 10, colour, 40)) << c.direction;
    }

    // The owner changes the colour directly.
    CustomArrowButton button ("arrow", 0.0f, colour);
    button.setSize (40, 40);
    // colour is a public field read when painting, so the next render shows the new colour without
    // a setter call.
    button.colour = juce::Colour (0xff54bd61);
    EXPECT_TRUE (pixelNear (render (button), 20, 20, juce::Colour (0xff54bd61), 4));
}

TEST (LEDView, LedPlacementAndBrightness)
{
    // A single LED in 100 by 20 is a square of the height, centred. Eight LEDs in 10 by 160 each
    // get a 20-pixel cell with a 6-pixel square centred at (2, 20i + 7).
    EXPECT_EQ (LEDView::ledBounds (0, 1, 100.0f, 20.0f), juce::Rectangle<float> (40, 0, 20, 20));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (LEDView::ledBounds (i, 8, 10.0f, 160.0f), juce::Rectangle<float> (2, 20.0f * (float) i + 7, 6, 6));

    const struct
    {
        float level;
        int alpha;
    } cases[] = { { 0.0f, 102 }, { 1.0f, 255 }, { 3.0f, 255 }, { 0.5f, 179 }, { -2.0f / 3.0f, 0 }, { -5.0f, 0 } };
    // The cases fit 102 + 153 × level, rounded and clamped to 0..255: 0.5 gives 178.5, so 179, and
    // −2/3 gives exactly 0.
    for (const auto& c : cases)
        EXPECT_EQ (LEDView::alphaForLevel (c.level), c.alpha) << c.level;

    LEDView view;
    view.setCount (8);
    // The first LED is lit fully and the last one is at rest, while the view's left margin stays
    // empty.
    view.levels[0] = 1.0f;
    view.levels[7] = 0.0f;
    view.setSize (20, 160);
    const auto image = render (view);
    EXPECT_TRUE (pixelNear (image, 10, 10, juce::Colour (0xff00b8f8), 4));
    EXPECT_TRUE (pixelNear (image, 10, 150, juce::Colour (0xff00b8f8).withAlpha ((juce::uint8) 102), 4));
    EXPECT_EQ (pixel (image, 1, 10).getAlpha(), 0);

    view.setCount (0);
    EXPECT_TRUE (drawnBounds (render (view), 1).isEmpty());
}

namespace
{
struct InsetOverlay : Overlay
{
    // Insets the content by 20, so on 200 by 100 it covers x 20 to 179 and y 20 to 79.
    void resized() override { contentArea = getLocalBounds().reduced (20); }
};
} // namespace

TEST (Overlay, PaintsItsPanelAtItsOpacity)
{
    const struct
    {
        float opacity;
        int alpha;
    } cases[] = { { 0.85f, 0xd9 }, { 0.0f, 0 }, { -1.0f, 0 }, { 1.0f, 255 }, { 3.0f, 255 } };
    // 0.85 × 255 is 216.75, drawn as 0xd9, which is 217, and opacity outside 0..1 is clamped.
    for (const auto& c : cases)
    {
        InsetOverlay overlay;
        overlay.opacity = c.opacity;
        overlay.setSize (200, 100);
        const auto image = render (overlay);
        EXPECT_EQ (pixel (image, 100, 50).getAlpha(), c.alpha) << c.opacity;
        // x 10 lies in the 20-pixel inset, outside the panel.
        EXPECT_EQ (pixel (image, 10, 50).getAlpha(), 0) << "nothing outside the panel";
        if (c.alpha > 0)
        {
            EXPECT_TRUE (coloursNear (pixel (image, 100, 50).withAlpha ((juce::uint8) 255), juce::Colour (0xff1d1d1d), 2));
        }
    }

    // The default panel is the whole overlay, its corners rounded off.
    Overlay whole;
    whole.opacity = 1.0f;
    whole.setSize (400, 200);
    const auto image = render (whole);
    // The top middle is opaque, while the rounded corner leaves the corner pixel nearly clear.
    EXPECT_EQ (pixel (image, 200, 1).getAlpha(), 255);
    EXPECT_LT (pixel (image, 0, 0).getAlpha(), 40);
}

TEST (Overlay, HidesOnAPressOutsideItsContent)
{
    const struct
    {
        juce::Point<float> at;
        bool staysVisible;
    } cases[] = { { { 100, 50 }, true }, { { 5, 5 }, false }, { { 20, 20 }, true }, { { 179, 79 }, true }, { { 180, 50 }, false }, { { 100, 80 }, false } };
    // (20, 20) and (179, 79) are the content's first and last pixels. (180, 50) and (100, 80) lie
    // one pixel past its right and bottom edges, and a press there hides the overlay.
    for (const auto& c : cases)
    {
        InsetOverlay overlay;
        overlay.setSize (200, 100);
        overlay.setVisible (true);
        // Each case uses a fresh overlay, since a press outside hides it.
        MouseSim (overlay).down (c.at);
        EXPECT_EQ (overlay.isVisible(), c.staysVisible) << c.at.toString();
    }

    Overlay whole;
    whole.setSize (200, 100);
    whole.setVisible (true);
    // The default content is the whole overlay, so even presses at its corners keep it shown.
    for (auto p : { juce::Point<float> (0, 0), juce::Point<float> (199, 99) })
        MouseSim (whole).down (p);
    EXPECT_TRUE (whole.isVisible());
}
