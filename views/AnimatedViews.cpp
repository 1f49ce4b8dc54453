// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/AnimatedViews.h"

#include "views/LayoutMetrics.h"

#include <cmath>

MultiCurvesComponent::MultiCurvesComponent()
{
    // Each base colour is paired with a darker copy of itself, and paint strokes layer 1 with the
    // darker one.
    const juce::uint32 bases[] = { 0xff00b8f8, 0xff54bd61, 0xffffa600, 0xffff6759 };
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = { juce::Colour (bases[i]), juce::Colour (bases[i]).darker (0.4f) };
    setOpaque (false);
    setFramesPerSecond (60);
}

void MultiCurvesComponent::advance (int milliseconds)
{
    if (! paused)
        elapsed += milliseconds;
}

void MultiCurvesComponent::update()
{
    // Time since the last frame is dropped while paused, so the curves resume where they stopped
    // instead of jumping ahead.
    advance (getMillisecondsSinceLastUpdate());
}

void MultiCurvesComponent::mouseDown (const juce::MouseEvent&)
{
    paused = ! paused;
}

void MultiCurvesComponent::resized()
{
    centreY = getHeight() / 2;
    // The width is split into pointCount steps, and phaseStep puts 4π of phase across them, which
    // is two sine periods on screen. With 70 steps, k runs from 0 to 70, and its last point lands
    // on the right edge.
    stepX = (float) getWidth() / pointCount;
    phaseStep = 4.0f * juce::MathConstants<float>::pi / pointCount;
}

float MultiCurvesComponent::curveY (int n, int j, int k) const
{
    const auto twoPi = juce::MathConstants<float>::twoPi;
    // h slides the wave along k as time passes. At speed 5 it grows by about 0.03 per millisecond,
    // some 30 points a second out of 70.
    const auto h = std::sqrt (speed) / 30.0f * (float) elapsed * 0.4f;
    // Layer 1 is strong unless allStrong makes every layer strong. With amplitude 1 the curve
    // spans 0 to twice centreY.
    const auto a = n == 1 || allStrong ? strongAmplitude : weakAmplitude;
    const auto c = (float) centreY;
    // The layer and curve indices offset each curve's phase, so the curves of one layer fan out
    // instead of lying on top of each other.
    return c + c * a * std::sin (twoPi * (-layerSpread * (float) n * 0.5f - curveSpread * (float) j * 0.5f / (float) curveCount) + ((float) k - h) * phaseStep);
}

void MultiCurvesComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto t = getLineThickness (this);
    g.setColour (juce::Colour (0xff00b8f8).darker (0.4f).brighter ((30.0f - brightness) / 10.0f).withAlpha (0.05f));
    g.fillAll();

    // Counting down means layer 0 and curve 0 are stroked last and sit on top.
    for (int n = layerCount - 1; n >= 0; --n)
        for (int j = curveCount - 1; j >= 0; --j)
        {
            juce::Path p;
            p.startNewSubPath (0.0f, (float) centreY);
            for (int k = 0; k <= (int) pointCount; ++k)
                p.lineTo ((float) k * stepX, curveY (n, j, k));
            p.lineTo (w, (float) centreY);
            const auto& pair = colours[(size_t) j % colours.size()];
            g.setColour (n == 1 ? pair.second : pair.first);
            g.strokePath (p, juce::PathStrokeType ((lineFactor + 1.0f) * t));
        }
    g.setColour (juce::Colour (0xffffffff));
    // The border width is cut to whole pixels, so a thickness of 1.7 draws a 1-pixel border.
    g.drawRect (getLocalBounds().toFloat(), (float) (int) t);
}

//==============================================================================
float FireflyWing::brightnessOf (float level) noexcept
{
    // The level is clamped at 0 so the square root stays defined. The cosine reaches -1 at level
    // π², about 9.87, which is the darkest point, and brightness climbs again past it.
    return 1.0f / (2.0f - std::cos (std::sqrt (juce::jmax (0.0f, level))));
}

juce::Colour FireflyWing::colour() const noexcept
{
    // Wings 0 and 1 take one of the two colours and wings 2 and 3 are white. Every channel except
    // alpha is scaled by the brightness.
    const auto upper = wingIndex < 2;
    const auto base = upper ? juce::Colour (useSecondColour ? 0xff54bd61 : 0xff00b8f8) : juce::Colour (0xffffffff);
    const auto b = brightnessOf (level);
    auto scale = [b] (juce::uint8 c) { return (juce::uint8) ((float) c * b); };
    return juce::Colour (scale (base.getRed()), scale (base.getGreen()), scale (base.getBlue()), base.getAlpha());
}

juce::Path FireflyWing::designOutline() const
{
    // Our own wing outlines, of the stated start points, extents and segment structure.
    juce::Path p;
    // Indices below 2 get the upper outline and the rest the lower one. Each outline returns to
    // its start point before it is closed.
    if (wingIndex < 2)
    {
        p.startNewSubPath (0.0f, 410.6f);
        p.cubicTo (60.0f, 330.0f, 160.0f, 260.0f, 300.0f, 225.0f);
        p.cubicTo (430.0f, 195.0f, 560.0f, 200.0f, 680.0f, 215.0f);
        p.cubicTo (790.0f, 230.0f, 880.0f, 260.0f, 925.0f, 300.0f);
        p.cubicTo (945.0f, 330.0f, 935.0f, 365.0f, 900.0f, 390.0f);
        p.cubicTo (840.0f, 430.0f, 760.0f, 465.0f, 650.0f, 490.0f);
        p.cubicTo (530.0f, 515.0f, 400.0f, 535.0f, 270.0f, 530.0f);
        p.cubicTo (170.0f, 525.0f, 90.0f, 500.0f, 40.0f, 470.0f);
        p.cubicTo (15.0f, 455.0f, 2.0f, 435.0f, 0.0f, 410.6f);
    }
    else
    {
        p.startNewSubPath (3.2f, 547.2f);
        p.cubicTo (90.0f, 525.0f, 200.0f, 518.0f, 320.0f, 530.0f);
        p.cubicTo (400.0f, 538.0f, 470.0f, 552.0f, 520.0f, 565.0f);
        p.cubicTo (550.0f, 572.0f, 575.0f, 579.0f, 585.0f, 582.0f);
        p.lineTo (591.3f, 584.3f);
        p.cubicTo (650.0f, 600.0f, 710.0f, 620.0f, 750.0f, 636.0f);
        p.lineTo (755.4f, 639.9f);
        p.cubicTo (795.0f, 665.0f, 800.0f, 700.0f, 770.0f, 735.0f);
        p.cubicTo (730.0f, 775.0f, 650.0f, 800.0f, 560.0f, 806.0f);
        p.cubicTo (420.0f, 805.0f, 280.0f, 760.0f, 170.0f, 690.0f);
        p.cubicTo (90.0f, 640.0f, 30.0f, 590.0f, 3.2f, 547.2f);
    }
    p.closeSubPath();
    return p;
}

void FireflyWing::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Design units are mapped to pixels at a thousandth of the component's size, then shifted
    // right by 1.5% of the width.
    auto transform = juce::AffineTransform::scale (w * 0.001f, h * 0.001f).translated (w * 0.015f, 0.0f);
    // Wings 0 and 2 are then mirrored: this matrix maps x to w - x after the scale and the shift.
    if (wingIndex == 0 || wingIndex == 2)
        transform = transform.followedBy (juce::AffineTransform (-1.0f, 0.0f, w, 0.0f, 1.0f, 0.0f));
    auto outline = designOutline();
    outline.applyTransform (transform);
    g.setColour (colour());
    g.fillPath (outline);
}
