// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/SliderLookAndFeel.h"

#include "core/params/Parameter.h"
#include "views/LayoutMetrics.h"

#include <cmath>

namespace
{
// Draws bar and knob sliders from paths kept between paints. Each draw call first passes the
// slider's value and bounds to updateCache, which empties the value, display and icon paths on any
// change; the draw code then rebuilds a path only when it is empty. Bars fill a rectangle up to
// the slider position, and knobs turn a gapped ring with a dot to the value's angle. While
// displayActive is set, a second, darker shape spans from the position to displayValue. The text
// comes from getValueText, or a knob with showsIcon strokes an icon built by one of the static
// make...Icon functions.
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Each RGB channel scaled by one half through scaledRgb; used for the darker display-value bar and
// arc.
juce::Colour halved (juce::Colour c) { return scaledRgb (c, 0.5f); }
} // namespace

bool SliderLookAndFeel::updateCache (float value, int x, int y, int width, int height)
{
    // The comparison is exact, so any change of the value, however small, rebuilds the paths.
    if (value == cachedValue && x == cachedX && y == cachedY && width == cachedWidth && height == cachedHeight)
        return false;

    cachedValue = value;
    cachedX = x;
    cachedY = y;
    cachedWidth = width;
    cachedHeight = height;
    // The draw functions only build into empty paths, so emptying them here is what forces the
    // rebuild.
    clearPaths();
    return true;
}

juce::Slider::SliderLayout SliderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    // The slider fills its whole component and the layout leaves the text box empty; the value
    // text is drawn inside the bar or knob instead.
    layout.sliderBounds = { 0, 0, slider.getWidth(), slider.getHeight() };
    return layout;
}

std::string SliderLookAndFeel::getValueText (double value) const
{
    // fixedText wins over the labels and the parameter's own text.
    if (fixedText.isNotEmpty())
        return fixedText.toStdString();

    if (! valueLabels.empty())
    {
        // Held inside the list: a range wider than the labels must not read past its end.
        const auto last = (int) valueLabels.size() - 1;
        // The value is first held to ±1e6 so the cast to int cannot overflow, then truncated
        // toward zero and held to 0..last; NaN or infinity picks label 0. With three labels, 1.7
        // reads label 1, 5.0 reads label 2 and -0.5 reads label 0.
        const auto index = std::isfinite (value) ? juce::jlimit (0, last, (int) juce::jlimit (-1.0e6, 1.0e6, value)) : 0;
        return valueLabels[(size_t) index];
    }

    // Only this program's Parameter type supplies text; any other parameter type, or none, gives
    // empty text.
    if (auto* p = dynamic_cast<const Parameter*> (parameter))
        return p->getText ((float) value);

    return {};
}

std::string SliderLookAndFeel::getValueText (juce::Slider& slider) const
{
    return getValueText (slider.getValue());
}

juce::Rectangle<int> SliderLookAndFeel::linearTextBox (bool horizontalBar, float p, int y, int width, int height,
                                                       float f0, float f)
{
    if (horizontalBar)
    {
        // A horizontal box is 2f wide; it sits left of the position once the position has passed
        // 2·f0, else it starts there. With f0 = f = 12, p = 30 gives x 6 to 30, while p = 20 gives
        // 20 to 44.
        const auto o = p >= 2.0f * f0 ? 2.0f * f : 0.0f;
        return { (int) std::floor (p - o), y, (int) std::floor (2.0f * f), height };
    }
    // A vertical box spans the width and is f tall. It sits above the position once the position
    // is at least f0 from the top, else just below it. With f = f0 = 12, p = 50 gives y 38 to 50.
    const auto o = p >= f0 ? f : 0.0f;
    return { 0, (int) std::floor (p - o), width, (int) std::floor (f) };
}

void SliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float p, float, float,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Empties the cached paths if the value or bounds moved since the last paint, so the empty
    // checks below rebuild them.
    updateCache ((float) slider.getValue(), x, y, width, height);
    const bool isHorizontal = style == juce::Slider::LinearHorizontal;
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    if (valuePath.isEmpty())
    {
        // A vertical bar fills from the position p down to the bottom edge. A bipolar horizontal
        // bar spans from the centre to the position, on either side. A plain horizontal bar starts
        // at the left edge and is p wide.
        if (! isHorizontal)
            valuePath.addRectangle (fx, p, fw, fh - (p - fy));
        else if (bipolar)
        {
            // Integer division puts the centre on a whole pixel.
            const auto xc = (float) (x + width / 2);
            valuePath.addRectangle (xc, fy, p - xc, fh);
        }
        else
            valuePath.addRectangle (fx, fy, p, fh);

        // The display strip is built in the same pass, and only when a display value is shown on
        // an undimmed slider.
        if (! dimmed && displayActive)
        {
            // The strip is a tenth of the bar across, centred, and runs from the position to the
            // display value's pixel. A horizontal bar 100 wide with p = 30 and displayValue 0.6
            // spans x 30 to 60; a vertical bar measures the display value from the top as (1 -
            // displayValue)·fh.
            if (isHorizontal)
                displayPath.addRectangle (p, fy + 0.45f * fh, displayValue * fw - p, 0.1f * fh);
            else
                displayPath.addRectangle (fx + 0.45f * fw, p, 0.1f * fw, (1.0f - displayValue) * fh - p);
        }
    }

    // The gradient runs from the accent at mid height to a translucent accent at the bottom edge;
    // a dimmed slider uses dimmedAlpha on top and a fainter bottom.
    const auto top = dimmed ? accentColour.withAlpha (dimmedAlpha) : accentColour;
    const auto bottom = accentColour.withAlpha ((juce::uint8) (dimmed ? 0x1a : 0x99));
    g.setGradientFill (juce::ColourGradient::vertical (top, (float) (height / 2), bottom, fh));
    g.fillPath (valuePath);

    if (! dimmed && displayActive)
    {
        g.setColour (halved (accentColour));
        g.fillPath (displayPath);
    }

    // The outline, at half the line thickness, is drawn over the fill.
    const auto t = getLineThickness (&slider);
    g.setColour (dimmed ? juce::Colours::white.withAlpha (dimmedAlpha) : juce::Colours::white);
    g.drawRect (juce::Rectangle<float> (fx, fy, fw, fh), 0.5f * t);

    // Bipolar bars never show text; only horizontal ones get the rounded marker, T wide and 0.7 of
    // the height tall, centred on the position.
    if (bipolar)
    {
        if (isHorizontal)
        {
            const auto T = getThickLineThickness (&slider);
            g.fillRoundedRectangle (p - T / 2.0f, fy + 0.15f * fh, T, 0.7f * fh, 0.4f * T);
        }
        return;
    }

    auto font = getDefaultFont (&slider);
    // f0 is the default font height. The text is shrunk to at most 0.45 of the bar's width, and
    // linearTextBox gets both heights to place its box.
    const auto f0 = font.getHeight();
    font.setHeight (juce::jmin (f0, 0.45f * fw));
    g.setFont (font);
    g.drawFittedText (getValueText (slider), linearTextBox (isHorizontal, p, y, width, height, f0, font.getHeight()),
                      juce::Justification::centred, 2, 0.0f);
}

void SliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                          float startAngle, float endAngle, juce::Slider& slider)
{
    updateCache ((float) slider.getValue(), x, y, width, height);
    const auto cx = (float) x + 0.5f * (float) width, cy = (float) y + 0.5f * (float) height;
    // The radius is half the smaller side, using integer halves.
    const auto r = (float) juce::jmin (width / 2, height / 2);
    // The value's angle, interpolated between the rotary start and end angles.
    const auto theta = startAngle + position * (endAngle - startAngle);
    const auto t = getLineThickness (&slider);
    const auto T = getThickLineThickness (&slider);

    if (valuePath.isEmpty())
    {
        const auto R1 = r - T;
        // The unrotated ring is a symmetric arc around the top with its gap at the bottom, and the
        // dot sits inside the ring at that gap. Rotating by theta - pi turns the gap and dot from
        // the bottom to the value's angle.
        valuePath.addCentredArc (cx, cy, R1, R1, 0.0f, -2.8274336f, 2.8274336f, true);
        const auto d = 0.18f * R1;
        valuePath.addEllipse (cx - d / 2.0f, cy + R1 - 2.0f * d, d, d);
        valuePath.applyTransform (juce::AffineTransform::rotation (theta - juce::MathConstants<float>::pi, cx, cy));

        if (! dimmed && displayActive)
        {
            const auto R2 = r - 0.4f * T;
            // Relative to angle 0, the arc ends at span·min(0, delta) and span·max(0, delta), then
            // the rotation moves 0 to theta. With a span of 4.8 rad, position 0.5 and display
            // 0.75, it covers 0 to 1.2 rad past the value's angle.
            const auto delta = displayValue - position;
            const auto span = endAngle - startAngle;
            displayPath.addCentredArc (cx, cy, R2, R2, 0.0f, span * juce::jmin (0.0f, delta), span * juce::jmax (0.0f, delta), true);
            displayPath.applyTransform (juce::AffineTransform::rotation (theta, cx, cy));
        }
    }

    if (! dimmed && displayActive)
    {
        g.setColour (halved (accentColour));
        // The display arc lies at r - 0.4T, outside the value ring at r - T, and is stroked first,
        // so the ring stays on top.
        g.strokePath (displayPath, juce::PathStrokeType (0.8f * T, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    g.setColour (dimmed ? accentColour.withAlpha (dimmedAlpha) : accentColour);
    g.strokePath (valuePath, juce::PathStrokeType (t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (dimmed ? juce::Colours::white.withAlpha (dimmedAlpha) : juce::Colours::white);
    auto font = getDefaultFont (&slider);
    // The text is at most 0.4 of the knob's height.
    font.setHeight (juce::jmin (font.getHeight(), 0.4f * (float) height));
    g.setFont (font);
    const auto f = font.getHeight();

    // The icon replaces the text; its path is cached and rebuilt like the others.
    if (showsIcon)
        drawParameterIcon (g, x, y, width, height, slider);
    else
        g.drawFittedText (getValueText (slider),
                          { (int) std::floor (0.25f * (float) width), (int) std::floor (cy - 0.5f * f),
                            (int) std::floor (0.5f * (float) width), (int) std::floor (f) },
                          juce::Justification::centred, 2, 0.0f);
}

//==============================================================================
juce::Path SliderLookAndFeel::makeDoubleFilterIcon (float v, float w, float h)
{
    // At v = 0.5 the two skirts sit at 0.36w and 0.64w. Above 0.5 only the left skirt moves right,
    // and below 0.5 only the right one moves left, by 0.364w per unit. So v = 1 puts L at 0.542w
    // and v = 0 puts R at 0.458w.
    const auto L = 0.36f * w + 1.3f * 0.28f * w * juce::jmax (v - 0.5f, 0.0f);
    const auto R = 0.64f * w - 1.3f * 0.28f * w * (0.5f - juce::jmin (v, 0.5f));
    const auto e = 0.04f * w;
    const auto yb = 0.64f * h, yt = 0.36f * h;
    juce::Path p;
    // Each skirt is a quadratic bend, 2e wide, from the base line yb up to the flat top yt.
    p.startNewSubPath (L - e, yb);
    p.quadraticTo (L, yt, L + e, yt);
    p.lineTo (R - e, yt);
    p.quadraticTo (R, yt, R + e, yb);
    return p;
}

juce::Path SliderLookAndFeel::makeShapeIcon (float v, float x, float y, float w, float h)
{
    // The divisor reaches zero at v = -20 and the bell's top then spreads without bound;
    // held at 0.5 the top never reaches past the knob's sides.
    const auto divisor = juce::jmax ((v / 100.0f * 5.0f + 1.0f) * 2.0f, 0.5f);
    // m sets how far the slopes reach and s is half the flat top. Because m/20 + s is always 0.5,
    // the outer ends stay at centre ± w/6 while a larger v shrinks m and widens the top. v = 0
    // gives m = 10 and s = 0 (a plain bell); v = 100 gives m ≈ 1.67 and s ≈ 0.42.
    const auto m = 20.0f / divisor;
    const auto s = (1.0f - 2.0f * m / 20.0f) * 0.5f;
    // The centre is put on a whole pixel via the integer half width.
    const auto centre = x + (float) ((int) w / 2);
    juce::Path p;
    for (int j = -20; j <= 20; ++j)
    {
        const auto u = (float) j / 40.0f;
        const auto q = 2.0f * u * m / 20.0f;
        // Heights follow a raised cosine over one period: the middle point is h/4 above 0.6h and
        // both ends lie at 0.6h.
        const juce::Point<float> pt (centre + w * (j < 0 ? q - s : q + s) / 3.0f,
                                     y + 0.6f * h - (std::cos (twoPi * u) + 1.0f) * h / 8.0f);
        if (j == -20)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
    }
    return p;
}

juce::Path SliderLookAndFeel::makeWarmthIcon (float v, float x, float y, float w, float h)
{
    // Gain runs from 0.01 at v = 0 to 5.01 at v = 100, so v = 0 still bends slightly.
    const auto gain = v / 100.0f * 0.5f * 10.0f + 0.01f;
    // Dividing by tanh (gain) makes the curve end at ±1 at u = ±1 for any gain.
    const auto norm = std::tanh (gain);
    const auto centreX = x + (float) ((int) w / 2), centreY = y + (float) ((int) h / 2);
    juce::Path p;
    for (int j = -20; j <= 20; ++j)
    {
        const auto u = (float) j / 20.0f;
        // tanh (u g) / tanh (g) tends to u as g tends to 0, where the quotient is 0 / 0.
        const auto curve = std::abs (norm) > 1.0e-6f ? std::tanh (u * gain) / norm : u;
        // The curve spans 0.15 of the width and height either side of the box's whole-pixel
        // centre.
        const juce::Point<float> pt (centreX + 0.15f * w * u, centreY - curve * 0.15f * h);
        if (j == -20)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
    }
    return p;
}

std::vector<int> SliderLookAndFeel::parseWaveformShapes (const std::string& name, bool& duty)
{
    // Without parts after the name, the list is sin, tri, saw and sqr (codes 1 to 4); cos (0)
    // appears only when named.
    duty = false;
    std::vector<int> shapes { 1, 2, 3, 4 };
    juce::StringArray parts;
    parts.addTokens (juce::String (name), "|", "\"");
    // Parts after the first replace the default list in written order. Unknown parts are skipped
    // and "duty" only sets the flag, so "waveform|sin|sqr|duty" gives {1, 4} with duty set, and
    // "waveform|duty" gives an empty list.
    if (parts.size() >= 2)
    {
        shapes.clear();
        for (int i = 1; i < parts.size(); ++i)
        {
            const auto& part = parts[i];
            if (part == "cos")
                shapes.push_back (0);
            else if (part == "sin")
                shapes.push_back (1);
            else if (part == "tri")
                shapes.push_back (2);
            else if (part == "saw")
                shapes.push_back (3);
            else if (part == "sqr")
                shapes.push_back (4);
            else if (part == "duty")
                duty = true;
        }
    }
    return shapes;
}

juce::Path SliderLookAndFeel::makeWaveformIcon (float v, float width, float height, const std::vector<int>& shapes, bool hasDuty)
{
    const auto n = (int) shapes.size();
    auto l = v;
    auto duty = 0.5f;
    if (hasDuty)
    {
        // With duty, the top 1/(n+1) of the value narrows the square. Duty stays 0.5 up to m =
        // n/(n+1) and falls linearly to 0.15 at 1, while l is rescaled so the morph through the
        // shapes ends at m. For n = 4, m = 0.8 and v = 0.9 give duty 0.325 and l = 1.
        const auto m = (float) n / (float) (n + 1);
        duty = 0.5f - (juce::jlimit (m, 1.0f, l) - m) / (1.0f - m) * 0.35f;
        // Without shapes there is nothing to morph through (and m is 0).
        l = m > 0.0f ? juce::jlimit (0.0f, 1.0f, l / m) : 0.0f;
    }

    float weights[5] = { 0, 0, 0, 0, 0 };
    // P is the place along the list. Each entry's weight is the triangle 1 - |P - k| clipped at 0,
    // so at most two neighbours blend, and a shape listed twice keeps its last entry's weight. For
    // n = 4 and l = 0.5, P = 1.5 weighs shapes[1] and shapes[2] at 0.5 each.
    const auto P = l * (float) (n - 1);
    for (int k = 0; k < n; ++k)
    {
        const auto shape = shapes[(size_t) k];
        if (shape < 0 || shape > 4)
            continue;
        const auto d = P - (float) k;
        weights[shape] = juce::jmax (0.0f, juce::jmin (1.0f - juce::jmin (d, 1.0f), juce::jmin (d + 1.0f, 1.0f)));
    }

    const auto A = 0.16f * height, Ym = 0.5f * height;
    juce::Path p;
    for (int i = 0; i <= 40; ++i)
    {
        const auto w = (float) i / 40.0f;
        // The 41 points run from 0.34 to 0.66 of the width.
        const auto X = 0.34f * width + (float) i * (0.66f - 0.34f) * width / 40.0f;
        // The quarter and half phase shifts, wrapped into 0..1, make the triangle and the saw
        // start on the mid line as the sine does.
        auto phiT = w + 0.25f;
        if (phiT > 1.0f)
            phiT -= 1.0f;
        auto psi = w + 0.5f;
        if (psi > 1.0f)
            psi -= 1.0f;
        const float rows[5] = {
            Ym - A * std::cos (twoPi * w),
            Ym - A * std::sin (twoPi * w),
            Ym - A * (4.0f * juce::jmin (phiT, 1.0f - phiT) - 1.0f),
            Ym - A * (2.0f * psi - 1.0f),
            (i == 0 || i == 40) ? Ym : (w <= duty ? Ym - A : Ym + A),
        };
        // Without any weight (an empty list) the icon is the flat middle line.
        float Y = 0.0f, total = 0.0f;
        for (int s = 0; s < 5; ++s)
        {
            Y += rows[s] * weights[s];
            total += weights[s];
        }
        if (total <= 0.0f)
            Y = Ym;
        if (i == 0)
            p.startNewSubPath (X, Y);
        else
            p.lineTo (X, Y);
    }
    return p;
}

void SliderLookAndFeel::drawWaveformIcon (int width, int height, juce::Slider& slider, const std::vector<int>& shapes, bool duty)
{
    // Only builds the path into an empty cache; drawParameterIcon strokes it.
    if (iconPath.isEmpty())
        iconPath = makeWaveformIcon ((float) slider.getValue(), (float) width, (float) height, shapes, duty);
}

void SliderLookAndFeel::drawParameterIcon (juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider)
{
    // Icons are built only into an empty cache, which updateCache empties after a change of value
    // or bounds.
    if (iconPath.isEmpty())
    {
        const auto v = (float) slider.getValue();
        const auto fw = (float) width, fh = (float) height;
        // An unknown name leaves the path empty, and nothing is stroked.
        if (iconName == "doublefilter")
            iconPath = makeDoubleFilterIcon (v, fw, fh);
        else if (iconName == "shape")
            iconPath = makeShapeIcon (v, (float) x, (float) y, fw, fh);
        else if (iconName == "warmth")
            iconPath = makeWarmthIcon (v, (float) x, (float) y, fw, fh);
        else if (iconName.rfind ("waveform", 0) == 0)
        {
            // The name only has to start with "waveform"; its '|' parts choose the shapes.
            bool duty = false;
            const auto shapes = parseWaveformShapes (iconName, duty);
            drawWaveformIcon (width, height, slider, shapes, duty);
        }
    }

    // The icon is stroked at twice the line thickness in the colour the caller set.
    if (iconPath.isEmpty() || g.getClipBounds().isEmpty())
        return;
    g.strokePath (iconPath, juce::PathStrokeType (2.0f * getLineThickness (&slider), juce::PathStrokeType::mitered,
                                                  juce::PathStrokeType::butt));
}
