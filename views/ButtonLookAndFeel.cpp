// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/ButtonLookAndFeel.h"

#include "views/LayoutMetrics.h"

#include <cmath>

namespace
{
// This alpha is used at both ends of the off-state gradient in drawToggleButton: 0x33 of 0xff, a
// fifth of full opacity.
constexpr juce::uint8 gradientAlpha = 0x33;

/** Points of the named icons: u runs across the icon, v up from its bottom line. */
struct IconGrid
{
    // The icon spans the middle 70% of the area's width, and its bottom line sits at three
    // quarters of the height. For a 100 by 40 area at the origin, x0 is 15, x1 is 85 and yB is 30.
    explicit IconGrid (juce::Rectangle<float> area)
        : x0 (area.getX() + 0.15f * area.getWidth()),
          x1 (area.getX() + 0.85f * area.getWidth()),
          iw (x1 - x0),
          yB (area.getY() + 0.75f * area.getHeight()),
          ah (area.getHeight())
    {
    }

    // v is subtracted because screen y grows downward. A v of 1 lies half the area height above
    // the bottom line, at y 10 in that example. Values outside 0..1 reach past that band.
    juce::Point<float> at (float u, float v) const noexcept { return { x0 + u * iw, yB - v * 0.5f * ah }; }

    // The first point opens a new subpath, so each call makes a separate stroke that does not join
    // the path's previous end.
    void polyline (juce::Path& p, std::initializer_list<juce::Point<float>> points) const
    {
        bool first = true;
        for (auto pt : points)
        {
            const auto q = at (pt.x, pt.y);
            if (first)
                p.startNewSubPath (q);
            else
                p.lineTo (q);
            first = false;
        }
    }

    // This continues from the path's current point, so a subpath must already be open.
    void cubic (juce::Path& p, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c) const
    {
        p.cubicTo (at (a.x, a.y), at (b.x, b.y), at (c.x, c.y));
    }

    // A disc whose radius is a tenth of the icon width goes into the filled path, not the stroked
    // one.
    void dot (juce::Path& filled, float u, float v) const
    {
        const auto r = 0.1f * iw;
        const auto c = at (u, v);
        filled.addEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    }

    const float x0, x1, iw, yB, ah;
};

using P = juce::Point<float>;

void buildRandomSteps (const IconGrid& grid, juce::Path& p)
{
    static constexpr int levels[] = { 400, 753, 104, 333, 912, 543 };
    p.startNewSubPath (grid.at (0.0f, 0.5f));
    // This is truncated toward zero, like the step coordinates, so an area height of 31 gives -15.
    const auto halfHeight = (float) (int) (-0.5f * grid.ah);
    for (int i = 0; i < 6; ++i)
    {
        // The steps snap to whole pixels.
        const auto y = grid.yB + (float) (int) (halfHeight * (float) levels[i] / 1000.0f);
        p.lineTo ((float) (int) (grid.x0 + (float) i * grid.iw / 6.0f), y);
        p.lineTo ((float) (int) (grid.x0 + (float) (i + 1) * grid.iw / 6.0f), y);
    }
}

void addArrowhead (juce::Path& filled, P tip, P a, P b)
{
    // The triangle is closed and goes into the filled path, so arrowheads are filled rather than
    // stroked.
    filled.startNewSubPath (tip);
    filled.lineTo (a);
    filled.lineTo (b);
    filled.closeSubPath();
}
} // namespace

//==============================================================================
juce::Colour ButtonLookAndFeel::pushButtonColour (bool highlighted, bool down) const noexcept
{
    // A pressed button is white whatever its highlight, and dimming lowers the alpha of any of the
    // three results.
    auto c = highlighted ? accentColour.brighter (0.4f) : accentColour;
    if (down)
        c = juce::Colours::white;
    return dimmed ? c.withAlpha (dimmedAlpha) : c;
}

void ButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool highlighted, bool down)
{
    const auto h = (float) button.getHeight();
    g.setColour (pushButtonColour (highlighted, down));
    // The fill comes from pushButtonColour rather than the colour argument. A corner radius of
    // half the height turns each end into a semicircle.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), h, h * 0.5f);
}

juce::Font ButtonLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    auto font = getDefaultFont (&button);
    // When fontFollowsHeight is set, the font is 90% of the button height; otherwise the default
    // font keeps its own height.
    if (fontFollowsHeight)
        font.setHeight (0.9f * (float) buttonHeight);
    return font;
}

juce::Rectangle<int> ButtonLookAndFeel::pushButtonTextBox (int width, int height, float fontHeight) noexcept
{
    // The text height is clamped between a tenth and four fifths of the button height, and the box
    // is centred vertically. For height 30 and a 40-pixel font, h is 24 and the box is (0, 3,
    // width, 24).
    const auto h = juce::jmax (0.1f * (float) height, juce::jmin (fontHeight, 0.8f * (float) height));
    return { 0, (int) std::floor ((float) height * 0.5f - h * 0.5f), width, (int) std::floor (h) };
}

void ButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (juce::Colours::black);
    g.drawFittedText (button.getButtonText(), pushButtonTextBox (button.getWidth(), button.getHeight(), font.getHeight()),
                      juce::Justification::centred, 2, 0.0f);
}

//==============================================================================
juce::Rectangle<float> ButtonLookAndFeel::toggleArea (float w, float h) const noexcept
{
    auto aw = w, ah = h;
    // Square and icon modes draw into a centred square of the shorter side. The power icon shrinks
    // it to 60%, the record icon to 50%, and both flags together to 30%. An 80 by 40 power button
    // gets a 24-pixel square at (28, 8).
    if (square || powerIcon || recordIcon)
    {
        auto side = juce::jmin (w, h);
        if (powerIcon)
            side *= 0.6f;
        if (recordIcon)
            side *= 0.5f;
        aw = ah = side;
    }
    return { (w - aw) * 0.5f, (h - ah) * 0.5f, aw, ah };
}

juce::String ButtonLookAndFeel::toggleText (const juce::String& buttonText, bool on) const
{
    // An empty button text falls back to the on or off text. A maxCharacters of 0 or less leaves
    // the length unlimited.
    auto text = buttonText.isEmpty() ? (on ? onText : offText) : buttonText;
    if (maxCharacters > 0 && text.length() > maxCharacters)
        text = text.substring (0, maxCharacters);
    return text;
}

ButtonLookAndFeel::TextLayout ButtonLookAndFeel::toggleTextLayout (float w, float h, float defaultFontHeight) const noexcept
{
    // The box height is clamped between a tenth and nine tenths of the height. With
    // fontFollowsHeight the font becomes 0.6 h, while the box keeps the clamped height.
    const auto fh = juce::jmax (0.1f * h, juce::jmin (defaultFontHeight, 0.9f * h));
    const juce::Rectangle<int> box (0, (int) std::floor (h * 0.5f - fh * 0.5f), (int) std::floor (w), (int) std::floor (fh));
    return { fontFollowsHeight ? 0.6f * h : fh, box };
}

void ButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const bool on = button.getToggleState();

    // State colours are chosen by the toggle state; without them, both states use the accent
    // colour.
    auto base = useStateColours ? (on ? onColour : offColour) : accentColour;
    if (dimmed)
        base = base.withAlpha (dimmedAlpha);
    g.setColour (base);

    const auto area = toggleArea (w, h);

    // Power and record icons get no fill or frame here.
    if (! powerIcon && ! recordIcon)
    {
        if (on)
        {
            g.fillRect (area);
            g.setColour (useStateColours ? onTextColour : juce::Colours::black);
        }
        else
        {
            if (offGradient)
            {
                // The gradient runs from a scaledRgb copy of offColour at the top to offColour at
                // the bottom. It stays the current fill, so the frame, and the text unless
                // offTextColour replaces it, are drawn with it.
                g.setGradientFill (juce::ColourGradient::vertical (scaledRgb (offColour, 0.4f).withAlpha (gradientAlpha), 0.0f,
                                                                   offColour.withAlpha (gradientAlpha), h));
                g.fillRect (area);
            }
            if (drawsFrame)
                g.drawRect (area, getThinLineThickness (&button));
            if (useStateColours)
                g.setColour (offTextColour);
        }
    }

    if (iconMode)
    {
        drawIcon (g, button, area, on);
        return;
    }

    auto font = getDefaultFont (&button);
    // The text uses toggleTextLayout's font height and box, not the font's own size.
    const auto layout = toggleTextLayout (w, h, font.getHeight());
    font.setHeight (layout.fontHeight);
    g.setFont (font);
    g.drawFittedText (toggleText (button.getButtonText(), on), layout.box, juce::Justification::centred, 2, 0.0f);
}

void ButtonLookAndFeel::drawIcon (juce::Graphics& g, juce::ToggleButton& button, juce::Rectangle<float> area, bool on)
{
    const auto t = getLineThickness (&button);

    if (powerIcon)
    {
        // The power icon ignores dimmed: it uses the full accent colour when on and dimmedAlpha
        // when off.
        g.setColour (on ? accentColour : accentColour.withAlpha (dimmedAlpha));
        juce::Path p;
        const auto centre = area.getCentre();
        p.startNewSubPath (centre);
        p.lineTo (centre.x, area.getY());
        // JUCE measures angles clockwise from twelve o'clock, so this arc runs from 0.2π to 1.8π
        // radians. That leaves a 0.4π opening at the top, where the stem stands.
        p.addCentredArc (centre.x, centre.y, area.getWidth() * 0.5f, area.getHeight() * 0.5f, 0.0f,
                         0.6283185f, 5.6548667f, true);
        g.strokePath (p, juce::PathStrokeType (1.5f * t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }

    if (recordIcon)
    {
        g.setColour (juce::Colour (0xffeee2df));
        // A ring sits 4 line widths outside the area. Inside it, the on state shows a rounded
        // square over the middle 60% and the off state a filled circle.
        g.drawEllipse (area.expanded (4.0f * t), 3.0f * t);
        g.setColour (juce::Colour (0xffff0000));
        if (on)
            g.fillRoundedRectangle (area.getX() + 0.2f * area.getWidth(), area.getY() + 0.2f * area.getHeight(),
                                    0.6f * area.getWidth(), 0.6f * area.getHeight(), 3.0f * t);
        else
            g.fillEllipse (area);
        return;
    }

    g.setColour (dimmed ? juce::Colours::white.withAlpha (dimmedAlpha) : juce::Colours::white);
    juce::Path outline, filled;
    // An unknown name draws nothing.
    if (! buildNamedIcon (button.getButtonText(), area, t, outline, filled))
        return;
    if (! filled.isEmpty())
        g.fillPath (filled);
    // Outlines are stroked with sharp corners and flat ends, and only while the clip region is not
    // empty.
    if (! outline.isEmpty() && ! g.getClipBounds().isEmpty())
        g.strokePath (outline, juce::PathStrokeType (t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
const juce::StringArray& ButtonLookAndFeel::namedIcons()
{
    // The list is built once, on first use, and every name in it has a branch in buildNamedIcon.
    static const juce::StringArray names { "sin", "tri", "saw", "isaw", "sqr", "rand", "lowpass", "hipass", "bandpass",
                                           "notch", "lowshelf", "stop", "rampUpAndDown", "rampDown", "rampUp", "serial",
                                           "parallel2", "parallel4", "forward", "forward/forward", "forward/backward" };
    return names;
}

bool ButtonLookAndFeel::buildNamedIcon (const juce::String& name, juce::Rectangle<float> area, float t,
                                        juce::Path& p, juce::Path& filled)
{
    const IconGrid grid (area);
    // J, a fifth of the area height, sizes the arrowheads and the spacing of the double arrows. ym
    // is the y of the icon's mid line, at v 0.5.
    const auto J = 0.2f * area.getHeight();
    const auto ym = grid.at (0.0f, 0.5f).y;

    if (name == "sin")
    {
        p.startNewSubPath (grid.at (0.0f, 0.5f));
        // An integer index: accumulating a float step could drop the last point.
        for (int i = 0; i < 200; ++i)
        {
            const auto u = (float) i / 200.0f;
            // u runs from 0 to 0.995, so dividing by the constant gives about 6.33 radians, just
            // over one period. The curve therefore starts and ends near mid height.
            p.lineTo (grid.at (u, 0.5f + 0.5f * std::sin (u / 0.1570796326795f)));
        }
    }
    else if (name == "tri")
        grid.polyline (p, { P (0, 0.5f), P (0.25f, 1), P (0.75f, 0), P (1, 0.5f) });
    else if (name == "saw")
        grid.polyline (p, { P (0, 0), P (1, 1), P (1, 0) });
    else if (name == "isaw")
        grid.polyline (p, { P (0, 1), P (1, 0), P (1, 1) });
    else if (name == "sqr")
        grid.polyline (p, { P (0, 0.5f), P (0, 1), P (0.5f, 1), P (0.5f, 0), P (1, 0), P (1, 0.5f) });
    else if (name == "rand")
        buildRandomSteps (grid, p);
    else if (name == "lowpass")
    {
        grid.polyline (p, { P (0, 0.75f), P (0.4f, 0.75f) });
        // A control point at v 1.5 lifts the curve to about v 0.94 before it falls to the bottom
        // line at the right edge.
        grid.cubic (p, P (0.69f, 0.75f), P (0.7f, 1.5f), P (1, 0));
    }
    else if (name == "hipass")
    {
        p.startNewSubPath (grid.at (0, 0));
        // This is the mirror of lowpass: it rises from the bottom left through a peak to the 0.75
        // level.
        grid.cubic (p, P (0.3f, 1.5f), P (0.29f, 0.75f), P (0.6f, 0.75f));
        p.lineTo (grid.at (1, 0.75f));
    }
    else if (name == "bandpass")
    {
        grid.polyline (p, { P (0, 0), P (0.25f, 0) });
        // Both control points sit at v 1.15, which makes one hump, about v 0.86 high, between u
        // 0.25 and 0.75.
        grid.cubic (p, P (0.5f, 1.15f), P (0.5f, 1.15f), P (0.75f, 0));
        p.lineTo (grid.at (1, 0));
    }
    else if (name == "notch")
    {
        grid.polyline (p, { P (0, 0.75f), P (0.35f, 0.75f) });
        // Control points at v -0.15 pull the curve down to about v 0.075 at u 0.5, just above the
        // bottom line.
        grid.cubic (p, P (0.5f, -0.15f), P (0.5f, -0.15f), P (0.65f, 0.75f));
        p.lineTo (grid.at (1, 0.75f));
    }
    else if (name == "lowshelf")
    {
        grid.polyline (p, { P (0, 0.35f), P (0.25f, 0.35f) });
        // An S-curve climbs from the 0.35 level to the 0.75 level between u 0.25 and 0.75.
        grid.cubic (p, P (0.5f, 0.35f), P (0.5f, 0.75f), P (0.75f, 0.75f));
        p.lineTo (grid.at (1, 0.75f));
    }
    else if (name == "stop")
        grid.polyline (p, { P (0, 1), P (0.2f, 1), P (0.2f, 0), P (0.8f, 0), P (0.8f, 1), P (1, 1) });
    else if (name == "rampUpAndDown")
        grid.polyline (p, { P (0, 1), P (0.2f, 1), P (0.4f, 0), P (0.6f, 0), P (0.8f, 1), P (1, 1) });
    else if (name == "rampDown")
        grid.polyline (p, { P (0, 1), P (0.2f, 1), P (0.5f, 0), P (0.8f, 0), P (0.8f, 1), P (1, 1) });
    else if (name == "rampUp")
        grid.polyline (p, { P (0, 1), P (0.2f, 1), P (0.2f, 0), P (0.5f, 0), P (0.8f, 1), P (1, 1) });
    else if (name == "serial")
    {
        grid.polyline (p, { P (1, 0.5f), P (0.5f, 0.5f) });
        // Four branches fan out from the middle and reach the left edge at v 0.125, 0.375, 0.625
        // and 0.875.
        for (int k = 0; k < 4; ++k)
        {
            const auto v = ((float) k + 0.5f) / 4.0f;
            grid.polyline (p, { P (0.5f, 0.5f), P (0.25f, v), P (0, v) });
        }
        grid.dot (filled, 0.75f, 0.5f);
    }
    else if (name == "parallel2")
    {
        grid.polyline (p, { P (1, 0.5f), P (0.75f, 0.5f) });
        for (int k = 0; k < 2; ++k)
        {
            const auto vk = ((float) k + 0.5f) / 2.0f;
            grid.polyline (p, { P (0.75f, 0.5f), P (0.5f, vk), P (0.25f, vk) });
            for (int j = 0; j < 2; ++j)
            {
                // Each of the two branches, at v 0.25 and 0.75, splits again a quarter apart: into
                // 0.125 and 0.375, and into 0.625 and 0.875.
                const auto vj = vk + ((float) j - 0.5f) / 4.0f;
                grid.polyline (p, { P (0.25f, vk), P (1.0f / 6.0f, vj), P (0, vj) });
            }
            grid.dot (filled, 0.5f, vk);
        }
    }
    else if (name == "parallel4")
    {
        grid.polyline (p, { P (1, 0.5f), P (0.75f, 0.5f) });
        for (int k = 0; k < 4; ++k)
        {
            const auto vk = ((float) k + 0.5f) / 4.0f;
            // The four branches reach the left edge at the same levels as serial's, with a dot at
            // u 0.25 on each.
            grid.polyline (p, { P (0.75f, 0.5f), P (0.5f, vk), P (0, vk) });
            grid.dot (filled, 0.25f, vk);
        }
    }
    else if (name == "forward")
    {
        grid.polyline (p, { P (0, 0.5f), P (1, 0.5f) });
        grid.polyline (p, { P (1, 1), P (1, 0) });
        // The arrow's tip sits on a vertical bar at the right edge.
        addArrowhead (filled, { grid.x1, ym }, { grid.x1 - J, ym - J }, { grid.x1 - J, ym + J });
    }
    else if (name == "forward/forward")
    {
        for (const auto y : { ym - J, ym + J })
        {
            // Each shaft stops one line width short of its tip, inside the filled arrowhead that
            // reaches back J.
            p.startNewSubPath (grid.x0, y);
            p.lineTo (grid.x1 - t, y);
        }
        addArrowhead (filled, { grid.x1, ym - J }, { grid.x1 - J, ym }, { grid.x1 - J, ym - 2.0f * J });
        addArrowhead (filled, { grid.x1, ym + J }, { grid.x1 - J, ym }, { grid.x1 - J, ym + 2.0f * J });
    }
    else if (name == "forward/backward")
    {
        p.startNewSubPath (grid.x0, ym - J);
        p.lineTo (grid.x1 - t, ym - J);
        p.startNewSubPath (grid.x0 + t, ym + J);
        p.lineTo (grid.x1, ym + J);
        addArrowhead (filled, { grid.x1, ym - J }, { grid.x1 - J, ym }, { grid.x1 - J, ym - 2.0f * J });
        // The lower arrow points left with its tip on the icon's left edge, and its shaft starts
        // one line width in from that edge.
        addArrowhead (filled, { grid.x0, ym + J }, { grid.x0 + J, ym }, { grid.x0 + J, ym + 2.0f * J });
    }
    else
        return false;

    return true;
}
