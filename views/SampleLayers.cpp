// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/SampleLayers.h"

#include "views/LayoutMetrics.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour white { 0xffffffff };

// Clamps the fraction to 0..1 and scales it to a byte, rounding half away from zero: 0.5 gives
// lround (127.5) = 128 and 1.2 gives 255.
juce::Colour withAlphaFraction (juce::Colour c, float alpha)
{
    return c.withAlpha ((juce::uint8) std::lround (juce::jlimit (0.0f, 1.0f, alpha) * 255.0f));
}
} // namespace

//==============================================================================
SampleWaveform::SampleWaveform()
    : positions (pointCount, 0.0f), maxEnvelope (pointCount, 0.0f), minEnvelope (pointCount, 0.0f)
{
    // Clicks pass through the waveform and its children to whatever lies behind it.
    setInterceptsMouseClicks (false, false);
    // Under non-zero winding, any area the outline encloses more than once is still filled.
    path.setUsingNonZeroWinding (true);
}

void SampleWaveform::computeEnvelope()
{
    if (data == nullptr || length == 0 || pointCount == 0)
        return;

    // step is the number of samples each of the pointCount points covers in the visible range. For
    // example, 48000 samples shown whole over 800 points give step 60.
    const auto n = (float) pointCount;
    const auto l = (float) length;
    const auto step = (visibleEnd - visibleStart) * l / n;
    // When reversed, the read positions run backwards from the mirrored start. For example, 48000
    // samples with visibleStart 0 give positions 48000, 47940, 47880 and so on.
    const auto first = reversed ? l * (1.0f - visibleStart) : l * visibleStart;
    const auto slope = reversed ? -step : step;
    for (size_t i = 0; i < pointCount; ++i)
        positions[i] = first + slope * (float) i;

    hasEnvelope = true;
    // With fewer than two samples per point there is nothing to take a minimum or maximum over.
    // Each point instead reads one linearly interpolated value into maxEnvelope, and the path
    // becomes a single line. For example, 1000 samples over 800 points give step 1.25.
    if (step < 2.0f)
    {
        interpolated = true;
        for (size_t i = 0; i < pointCount; ++i)
        {
            const auto p = positions[i];
            // The negated test sends both p <= 0 and NaN to the first sample. The next branch
            // keeps k + 1 inside the data. For example, p = 10.25 blends data[10] and data[11]
            // with f = 0.25.
            if (! (p > 0.0f))
                maxEnvelope[i] = data[0];
            else if (p >= l - 1.0f)
                maxEnvelope[i] = data[length - 1];
            else
            {
                const auto k = (size_t) p;
                const auto f = p - (float) k;
                maxEnvelope[i] = data[k] + f * (data[k + 1] - data[k]);
            }
        }
        return;
    }

    interpolated = false;
    // Each point covers a window of step samples, truncated, and never more than the sample count.
    // Because length > 0, the window is never empty.
    const auto count = juce::jmin ((size_t) step, length);
    for (size_t i = 0; i < pointCount; ++i)
    {
        const auto at = (long long) std::floor (positions[i]);
        // A forward window starts at the point's position, and a reversed one ends there. For
        // example, reversed position 48000 with count 60 reads samples 47940 to 47999.
        auto start = reversed ? at - (long long) count : at;
        // A window never reaches outside the samples: it is moved back inside.
        start = juce::jlimit (0LL, (long long) (length - count), start);
        const auto* begin = data + start;
        const auto range = std::minmax_element (begin, begin + count);
        minEnvelope[i] = *range.first;
        maxEnvelope[i] = *range.second;
    }
}

void SampleWaveform::rebuildPath()
{
    // pathDirty is cleared before the early return on a missing envelope. A waveform without
    // samples therefore keeps an empty path until it is marked dirty again.
    if (! pathDirty)
        return;
    pathDirty = false;
    path.clear();
    if (! hasEnvelope)
        return;

    const auto w = (float) getWidth();
    const auto mid = 0.5f * (float) getHeight();
    // A sample value of 1 at gain 1 reaches the top edge, and positive values are drawn upwards
    // from the middle.
    const auto amp = mid * gain;
    // The points span only the visible part of the waveform's own width. For example, a 2000 px
    // wide waveform with visible range 0.25..0.75 gives x0 = 500 and dx = 1.25, so the points run
    // from 500 to 1498.75.
    const auto dx = (visibleEnd - visibleStart) * w / (float) pointCount;
    const auto x0 = w * visibleStart;
    path.startNewSubPath (x0, mid - amp * maxEnvelope[0]);
    for (size_t i = 1; i < pointCount; ++i)
        path.lineTo ((float) i * dx + x0, mid - amp * maxEnvelope[i]);
    // The min envelope is walked back from the last point to the first, and the outline is closed
    // into a band. An interpolated envelope stays an open line.
    if (! interpolated)
    {
        for (size_t i = pointCount; i-- > 0;)
            path.lineTo ((float) i * dx + x0, mid - amp * minEnvelope[i]);
        path.closeSubPath();
    }
}

void SampleWaveform::paint (juce::Graphics& g)
{
    // The outline is rebuilt lazily here, so any change that set pathDirty takes effect at the
    // next paint.
    rebuildPath();
    if (path.isEmpty())
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto mid = 0.5f * h;
    const juce::PathStrokeType stroke (getLineThickness (this), juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    g.setColour (juce::Colour (0xff555555));
    // The whole waveform is first drawn in grey. Only a closed band is filled; an interpolated
    // line is stroked alone.
    if (! interpolated)
        g.fillPath (path);
    g.strokePath (path, stroke);

    // Everything after this is clipped to the stretch between the start and end marks. When
    // endMark is before startMark, the width is clamped to 0 and nothing gets the gradient.
    g.reduceClipRegion ((int) (w * startMark), 0, (int) (w * juce::jmax (endMark - startMark, 0.0f)), (int) h);
    // The gradient is vertical: blue at 0.2 h above and below the middle, and light at the middle
    // itself.
    juce::ColourGradient gradient (juce::Colour (0xff00b8f8), 0.0f, mid - 0.2f * h, juce::Colour (0xff00b8f8), 0.0f, mid + 0.2f * h, false);
    gradient.addColour (0.5, juce::Colour (0xffeee2df));
    g.setGradientFill (gradient);
    if (! interpolated)
        g.fillPath (path);
    g.strokePath (path, stroke);
}

void SampleWaveform::resized()
{
    // The outline depends on the size, so it is rebuilt on the next paint.
    pathDirty = true;
    repaint();
}

//==============================================================================
juce::Point<float> SampleReadHeadsView::grainCentre (const Grain& grain) const noexcept
{
    // Lane height uses integer division, with channelCount counted as at least 1.
    const auto lh = (float) (getHeight() / (int) juce::jmax ((size_t) 1, channelCount));
    // A grain sits on its lane's centre line, moved by offset times 40% of the lane height. For
    // example, with height 200, 2 channels, channel 1 and offset 0.5, y = 150 + 20 = 170.
    return { (float) getWidth() * grain.position, ((float) grain.channel + 0.5f) * lh + grain.offset * lh * 0.4f };
}

void SampleReadHeadsView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto t = getLineThickness (this);
    for (const auto& head : readHeads)
    {
        g.setColour (withAlphaFraction (white, head.alpha));
        g.drawLine (w * head.position, 0.0f, w * head.position, h, 1.5f * t);
    }
    const auto d = 10.0f * t;
    for (const auto& grain : grains)
    {
        g.setColour (withAlphaFraction (white, grain.alpha));
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (grainCentre (grain)));
    }
}

//==============================================================================
SampleCursor::SampleCursor (int cursorIndex, int cursorShape, juce::Colour colour)
    : shape (cursorShape), index (cursorIndex)
{
    accentColour = colour;
}

void SampleCursor::paint (juce::Graphics& g)
{
    if (shape != 0 && shape != 1)
        return;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto c = dragging ? juce::Colour (0xffeee2df) : accentColour;
    juce::Path p;
    // Shape 0 draws a "[" opening to the right. The else branch draws a "]" opening to the left.
    if (shape == 0)
    {
        p.startNewSubPath (w, 0.0f);
        p.lineTo (0.0f, 0.0f);
        p.lineTo (0.0f, h);
        p.lineTo (w, h);
    }
    else
    {
        p.startNewSubPath (0.0f, 0.0f);
        p.lineTo (w, 0.0f);
        p.lineTo (w, h);
        p.lineTo (0.0f, h);
    }
    g.setColour (c);
    g.strokePath (p, juce::PathStrokeType (2.0f * getLineThickness (this), juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    // The fill fades from opaque at the bracket's closed side to transparent at its open side,
    // across the whole component.
    const auto closed = shape == 0 ? 0.0f : w;
    g.setGradientFill (juce::ColourGradient (c, closed, 0.0f, c.withAlpha (0.0f), w - closed, 0.0f, false));
    g.fillAll();
}

void SampleCursor::mouseDown (const juce::MouseEvent& e)
{
    // Only a left press starts a drag. The delegate hears of the start so that a drag forms one
    // gesture.
    if (! e.mods.isLeftButtonDown())
        return;
    dragging = true;
    if (delegate != nullptr)
        delegate->cursorDragChanged (index, true);
    repaint();
}

void SampleCursor::mouseDrag (const juce::MouseEvent& e)
{
    auto* parent = getParentComponent();
    if (! e.mods.isLeftButtonDown() || ! dragging || parent == nullptr || parent->getWidth() <= 0)
        return;
    // The position is a fraction of the parent's width, clamped to 0..1. For example, x = 200 in
    // an 800 px parent gives 0.25. The cursor is not moved here; the delegate stores the position
    // and lays the cursor out again.
    const auto x = e.getEventRelativeTo (parent).position.x;
    if (delegate != nullptr)
        delegate->cursorMoved (index, juce::jlimit (0.0f, 1.0f, x / (float) parent->getWidth()));
}

void SampleCursor::mouseUp (const juce::MouseEvent&)
{
    // Any release ends a drag that is under way, whichever button is released.
    if (! dragging)
        return;
    dragging = false;
    if (delegate != nullptr)
        delegate->cursorDragChanged (index, false);
    repaint();
}

//==============================================================================
SampleControlView::SampleControlView (SampleControlViewDelegate* d) : delegate (d)
{
    // The view lets clicks through, but its cursors still receive them.
    setInterceptsMouseClicks (false, true);
    const juce::uint32 colours[] = { 0xffff6759, 0xffffcc00, 0xffffa600 };
    // Cursors 0 and 2 open to the right and cursor 1 opens to the left.
    const int shapes[] = { 0, 1, 0 };
    for (int i = 0; i < cursorCount; ++i)
    {
        cursors.push_back (std::make_unique<SampleCursor> (i, shapes[i], juce::Colour (colours[i])));
        cursors.back()->delegate = this;
    }
    // Cursor 0 on top.
    for (int i = cursorCount; i-- > 0;)
        addAndMakeVisible (*cursors[(size_t) i]);
}

void SampleControlView::resized()
{
    const auto w = (float) getWidth();
    const auto cw = getLineThickness (this) * cursorWidth;
    for (auto& c : cursors)
    {
        // A shape 0 cursor has its left edge at its position, and a shape 1 cursor has its right
        // edge there. For example, at 0.5 in 800 px with width 7, these give x 400..407 and x
        // 393..400.
        if (c->shape == 0)
            c->setBounds ((int) (w * c->position), 0, (int) cw, getHeight());
        else if (c->shape == 1)
            c->setBounds ((int) (w * c->position - cw), 0, (int) cw, getHeight());
    }
}

void SampleControlView::cursorMoved (int index, float position)
{
    // An index outside the cursors is neither stored nor forwarded, but the layout is still
    // refreshed.
    if (index >= 0 && index < cursorCount)
        cursors[(size_t) index]->position = position;
    if (delegate != nullptr)
    {
        if (index == 0)
            delegate->firstCursorMoved (position);
        else if (index == 1)
            delegate->secondCursorMoved (position);
        else if (index == 2)
            delegate->thirdCursorMoved (position);
    }
    resized();
    repaint();
}

void SampleControlView::cursorDragChanged (int index, bool began)
{
    if (delegate != nullptr)
        delegate->cursorGestureChanged (index, began);
}

void SampleControlView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    if (regionVisible)
    {
        const auto a = cursors[2]->position;
        const auto b = cursors[1]->position;
        // f insets the top edge on both sides, which turns the region into a trapezoid. For
        // example, w = 1000, a = 0.2, b = 0.6 and taper 0.5 give a bottom edge of 200..600 and a
        // top edge of 300..500. A taper of 1 narrows the top edge to a point.
        const auto f = (b - a) * w * 0.5f * regionTaper;
        juce::Path p;
        p.startNewSubPath (w * a, h);
        p.lineTo (w * b, h);
        p.lineTo (w * b - f, 0.0f);
        p.lineTo (w * a + f, 0.0f);
        p.closeSubPath();
        g.setColour (juce::Colour (0xff00b8f8).withAlpha (0.2f));
        g.fillPath (p);
    }
    // While a zoom drag lasts, a line marks the anchor as a fraction of the width.
    if (gestureActive)
    {
        g.setColour (juce::Colour (0xffffa600));
        g.drawLine (w * anchor, 0.0f, w * anchor, h, getLineThickness (this));
    }
}
