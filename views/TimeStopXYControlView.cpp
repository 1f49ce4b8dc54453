// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/TimeStopXYControlView.h"

#include "views/EmbeddedFont.h"
#include "views/LayoutMetrics.h"

#include <cmath>

// The label ignores mouse clicks, so presses over the time text still reach the pad's own mouse
// handlers.
TimeStopXYControlView::TimeStopXYControlView()
{
    timeLabel.setInterceptsMouseClicks (false, false);
    timeLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (timeLabel);
}

// Converts the host parameter's normalised value back to its plain range. With no host parameter
// the mode reads 0, which hides both the time text and the curve box.
float TimeStopXYControlView::modeValue() const
{
    return modeHostParameter != nullptr ? modeHostParameter->convertFrom0to1 (modeHostParameter->getValue()) : 0.0f;
}

juce::String TimeStopXYControlView::timeText() const
{
    if (modeValue() == 0.0f)
        return {};
    // Y runs linearly from 50 ms at the bottom to 2000 ms at the top, truncated to whole
    // milliseconds: y = 0.5 gives 0.5 * 1950 + 50 = 1025, shown as "1025ms".
    return juce::String ((int) (yPosition.load() * 1950.0f + 50.0f)) + "ms";
}

void TimeStopXYControlView::updateLabel()
{
    timeLabel.setText (timeText(), juce::dontSendNotification);
}

void TimeStopXYControlView::repaintIfNeeded()
{
    // The label text is set on every periodic call, not only when a repaint is marked, so a time
    // the host changes through setParameterValue still reaches the label.
    updateLabel();
    XYControlView::repaintIfNeeded();
}

void TimeStopXYControlView::setMode (float value)
{
    // Goes through assignPlainValue, so the host is only notified when the mode actually changes.
    if (modeHostParameter != nullptr)
        assignPlainValue (modeHostParameter, value);
}

void TimeStopXYControlView::mouseDown (const juce::MouseEvent& e)
{
    // Right presses, and a second press while a drag is running, are ignored.
    if (e.mods.isRightButtonDown() || dragging)
        return;
    // The base class opens the undo step and gesture and sets dragging first, so the mode write
    // below falls inside the same undo step and host gesture.
    XYControlView::mouseDown (e);
    setMode (1.0f);
    updateLabel();
}

// Replaces the base release instead of extending it, so there is no return to restPosition.
void TimeStopXYControlView::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    if (! e.mods.isRightButtonDown())
    {
        setMode (0.0f);
        // The point goes to the corner without writeBothPositions, so the curve and time
        // parameters keep the values the drag left them at.
        xPosition = 0.0f;
        yPosition = 0.0f;
        updateLabel();
        repaint();
    }
    // A right-button release leaves the mode and point as they are, but it still ends the drag and
    // the gesture.
    dragging = false;
    gesture.end (*this);
}

float TimeStopXYControlView::curveExponent (float x) noexcept
{
    // Maps x in 0..1 onto e in -4..4. x = 0 gives e = -4 and exponent 5; x = 0.5 gives 1, a
    // straight line; x = 1 gives 1 / 2.2, about 0.45.
    const auto e = (2.0f * x - 1.0f) * 4.0f;
    return e > 0.0f ? 1.0f / (0.3f * e + 1.0f) : 1.0f - e;
}

juce::Path TimeStopXYControlView::curveBoxPath() const
{
    juce::Path p;
    // Any mode other than exactly 1 gives an empty path, and paint then skips the stroke.
    if (modeValue() != 1.0f)
        return p;
    const auto h = (float) getHeight();
    // Traces the box of boxWidth by labelHeight, inset by margin at the bottom-left, and ends back
    // at its bottom-left corner.
    p.startNewSubPath (margin, h - margin);
    p.lineTo (margin + boxWidth, h - margin);
    p.lineTo (margin + boxWidth, h - labelHeight - margin);
    p.lineTo (margin, h - labelHeight - margin);
    p.lineTo (margin, h - margin);
    const auto k = curveExponent (xPosition.load());
    for (int i = 0; i <= 40; ++i)
    {
        const auto f = (float) i / 40.0f;
        // Each point is top + labelHeight * f^k. With k > 0, f = 0 starts at the box's top-left
        // and f = 1 ends at its bottom-right; a larger k keeps the curve near the top for longer.
        p.lineTo (f * boxWidth + margin, h - labelHeight + labelHeight * std::pow (f, k) - margin);
    }
    return p;
}

juce::Path TimeStopXYControlView::spiralIcon()
{
    // A band that winds twice around (50, 52): its outer edge grows from radius 32 to 48,
    // its inner edge comes back from 40 to 22; 24 + 1 + 24 cubic segments.
    const juce::Point<float> centre { 50.0f, 52.0f };
    // Angles are measured clockwise from straight up, since screen y grows downwards.
    auto point = [centre] (float r, float a) { return centre + juce::Point<float> (r * std::sin (a), -r * std::cos (a)); };
    auto tangent = [] (float r, float dr, float a) {
        // The derivative of point with respect to the angle when the radius grows by dr per
        // radian. Both cubic handles are built from it.
        return juce::Point<float> (dr * std::sin (a) + r * std::cos (a), -dr * std::cos (a) + r * std::sin (a));
    };
    const auto turns = 2.0f * juce::MathConstants<float>::twoPi;
    const int segments = 24;
    // Two full turns in 24 steps make each segment span pi / 6 (30 degrees).
    const auto da = turns / (float) segments;

    juce::Path p;
    auto edge = [&] (float r0, float r1, bool forwards) {
        const auto dr = (r1 - r0) / turns * (forwards ? 1.0f : -1.0f);
        for (int i = 0; i < segments; ++i)
        {
            const auto s = forwards ? (float) i : (float) (segments - i);
            const auto e = forwards ? s + 1.0f : s - 1.0f;
            const auto a0 = s * da, a1 = e * da;
            const auto ra = forwards ? r0 + (r1 - r0) * s / segments : r1 + (r0 - r1) * (segments - s) / segments;
            const auto rb = forwards ? r0 + (r1 - r0) * e / segments : r1 + (r0 - r1) * (segments - e) / segments;
            const auto sign = forwards ? 1.0f : -1.0f;
            // The handles lie a third of the angle step along the tangent at each end. The sign
            // flips them when the inner edge is walked backwards, so they point along the
            // direction of travel.
            const auto c0 = point (ra, a0) + tangent (ra, dr * sign, a0) * (sign * da / 3.0f);
            const auto c1 = point (rb, a1) - tangent (rb, dr * sign, a1) * (sign * da / 3.0f);
            p.cubicTo (c0, c1, point (rb, a1));
        }
    };
    const auto start = point (32.0f, 0.0f);
    p.startNewSubPath (start);
    edge (32.0f, 48.0f, true);
    const auto outerEnd = point (48.0f, turns), innerStart = point (40.0f, turns);
    // Both points lie straight above the centre, at (50, 4) and (50, 12). Handles 3 units in from
    // each keep this join a straight vertical step.
    p.cubicTo (outerEnd + juce::Point<float> (0.0f, 3.0f), innerStart - juce::Point<float> (0.0f, 3.0f), innerStart);
    edge (22.0f, 40.0f, false);
    // Closes the band from the inner edge's end at (50, 30) back to the start at (50, 20).
    p.lineTo (start);
    p.closeSubPath();
    return p;
}

void TimeStopXYControlView::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    iconPath.clear();
    // Example: a 200 x 100 view gives labelHeight 10, boxWidth 32 and margin 3. The label then
    // spans y 77..87 and is 64 wide, sitting directly above the curve box, whose top is at 87.
    labelHeight = 0.1f * h;
    boxWidth = 0.16f * w;
    margin = 0.015f * w;
    timeLabel.setBounds (0, (int) (h - 2.0f * labelHeight - margin), (int) (2.0f * boxWidth), (int) labelHeight);
    // The base font is fetched once for all instances. The clamp keeps the height at least 0.1, so
    // a zero-height view still gets a usable font.
    static const auto base = getEmbeddedFont();
    const auto font = base.withHeight (juce::jlimit (0.1f, 10000.0f, 0.7f * labelHeight));
    if (timeLabel.getFont() != font)
        timeLabel.setFont (font);
    updateLabel();
}

void TimeStopXYControlView::paint (juce::Graphics& g)
{
    XYControlView::paint (g);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto white = dimmed ? juce::Colour (0x66ffffff) : juce::Colour (0xffffffff);
    const auto v = modeValue();

    // The centre square grows slightly while the mode is on: at h = 100 it is about 29.4 instead
    // of 27.8.
    const auto s = v != 0.0f ? h / 3.4f : h / 3.6f;
    g.setColour (white);
    g.fillRoundedRectangle ((w - s) / 2.0f, (h - s) / 2.0f, s, s, 0.1f * s);

    const auto box = curveBoxPath();
    if (! box.isEmpty())
        g.strokePath (box, juce::PathStrokeType (1.5f * getLineThickness (this), juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));

    // The saved state restores the clip when paint returns. The ellipse clip is applied last, so
    // it only affects the icon.
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addEllipse (getLocalBounds().toFloat());
    g.reduceClipRegion (clip);
    if (iconPath.isEmpty())
        iconPath = spiralIcon();
    auto icon = iconPath;
    // Scales the 100-unit grid to the height and centres it across: at 200 x 100 the scale is 1
    // and the shift is 50, so the icon spans x 50..150.
    icon.applyTransform (juce::AffineTransform::scale (h / 100.0f).translated ((w - h) / 2.0f, 0.0f));
    g.setColour (dimmed ? accentColour.withAlpha ((juce::uint8) 0x66) : accentColour);
    g.fillPath (icon);
}
