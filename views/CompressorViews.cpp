// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/CompressorViews.h"

#include "views/LayoutMetrics.h"

#include <cmath>

namespace
{
const juce::Colour white { 0xffffffff };

// Takes the parameter's normalised value, turns it into a plain value, snaps that to a legal value
// and maps it back to 0..1 through the same range. Drag offsets then start from a value the
// parameter can actually hold.
float normalisedOf (const juce::RangedAudioParameter& p)
{
    const auto& range = p.getNormalisableRange();
    return range.convertTo0to1 (range.snapToLegalValue (p.convertFrom0to1 (p.getValue())));
}

// A null parameter is ignored. The proportion is clamped to 0..1, turned into a plain value and
// snapped before it is handed to assignPlainValue.
void setNormalised (juce::RangedAudioParameter* p, float proportion)
{
    if (p == nullptr)
        return;
    const auto& range = p->getNormalisableRange();
    assignPlainValue (p, range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, proportion))));
}

// Draws the unity line from the bottom-left to the top-right corner. Dashes and gaps are each 5 ×
// t long, and the stroke is t / 2 wide.
void dashedDiagonal (juce::Graphics& g, float w, float h, float t)
{
    juce::Path diagonal;
    diagonal.startNewSubPath (0.0f, h);
    diagonal.lineTo (w, 0.0f);
    const float dashes[] = { 5.0f * t, 5.0f * t };
    juce::PathStrokeType stroke (t * 0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    juce::Path dashed;
    stroke.createDashedStroke (dashed, diagonal, dashes, 2);
    g.strokePath (dashed, stroke);
}
} // namespace

//==============================================================================
bool CompressorWindow::refreshFromDisplayValues()
{
    // Without a source it reports no change. Otherwise it reads lastValues.size() atomics, so
    // displayValues must hold at least that many, and it returns true only when one of them
    // differs, letting the caller repaint only then.
    if (displayValues == nullptr)
        return false;
    auto changed = false;
    for (size_t i = 0; i < lastValues.size(); ++i)
    {
        const auto v = displayValues[i].load (std::memory_order_relaxed);
        if (v != lastValues[i])
        {
            lastValues[i] = v;
            changed = true;
        }
    }
    return changed;
}

// The curve rises at unity to the start of the knee, bends through a quadratic whose control point
// is (e, e), then follows slope s to the right edge; c[4] lifts the whole curve by h × c[4] / 60.
// Example: c[0] = -30 gives e = 0.5, c[2] = 6 gives f = 0.1, so the knee spans 0.4w to 0.6w; with
// s = 0.5 the right end sits at y = 0.25h, that is at three quarters of the height.
juce::Path CompressorWindow::transferCurve (const std::array<float, 5>& c, float w, float h)
{
    const auto o = h * c[4] / 60.0f;
    const auto e = (c[0] + 60.0f) / 60.0f;
    const auto f = c[2] / 60.0f;
    const auto s = c[1];
    juce::Path p;
    p.startNewSubPath (0.0f, h - o);
    p.lineTo (w * (e - f), h * (1.0f - (e - f)) - o);
    p.quadraticTo (w * e, h * (1.0f - e) - o, w * (e + f), h * ((1.0f - e) - f * s) - o);
    p.lineTo (w, h * ((1.0f - e) - (1.0f - e) * s) - o);
    return p;
}

void CompressorWindow::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto t = getLineThickness (this);
    const auto outline = juce::Rectangle<float> (0.0f, 0.0f, w, h);

    g.setColour (white);
    dashedDiagonal (g, w, h, t);

    // The curve is stroked while it is still an open line; only after that is it closed along the
    // right and bottom edges to become the clip region for the fill.
    auto curve = transferCurve (lastValues, w, h);
    g.setColour (accentColour);
    g.strokePath (curve, juce::PathStrokeType (t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    curve.lineTo (w, h);
    curve.lineTo (0.0f, h);
    curve.closeSubPath();
    g.setColour (white);
    // The frame is drawn once unclipped and again after the clip-limited fill, so the fill never
    // covers the part of the frame inside the curve.
    g.drawRect (outline, t * 0.5f);

    g.reduceClipRegion (curve);
    // Example: lastValues[3] = 60 gives 1.5 × (1 - 0.5) = 0.75, so the fill is 0.25w wide. Values
    // up to about 46.7 clamp r to 1 and draw nothing; from 100 upward the fill covers the full
    // width.
    const auto r = juce::jlimit (0.0f, 1.0f, 1.5f * (1.0f - (lastValues[3] - 20.0f) / 80.0f));
    if (1.0f - r > 0.01f)
    {
        g.setColour (accentColour.withAlpha ((juce::uint8) 51));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w * (1.0f - r), h));
    }
    g.setColour (white);
    g.drawRect (outline, t * 0.5f);
}

void CompressorWindow::mouseDown (const juce::MouseEvent& e)
{
    // A right-button press starts no gesture; mouseDrag then sees an inactive gesture and does
    // nothing.
    if (e.mods.isRightButtonDown())
        return;
    if (state != nullptr && state->undoManager != nullptr)
        state->undoManager->beginNewTransaction();
    gesture.begin (*this);
    pressPoint = e.getPosition();
    // Records both parameters' starting positions so a drag adds offsets to them; a missing
    // parameter counts as 0.
    firstAtPress = firstParameter != nullptr ? normalisedOf (*firstParameter) : 0.0f;
    secondAtPress = secondParameter != nullptr ? normalisedOf (*secondParameter) : 0.0f;
}

void CompressorWindow::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || ! gesture.isActive())
        return;
    // The drag is split along the two diagonals, with k = 1/√2. The first parameter follows the
    // rising diagonal (right or up) scaled by the full diagonal length; the second follows right
    // or down scaled by half of it, so it moves twice as fast. Example: in a 200 × 200 view, a 20
    // px move to the right adds 0.05 to the first and 0.1 to the second.
    constexpr float k = 0.70710677f;
    const auto d = std::sqrt ((float) (getWidth() * getWidth() + getHeight() * getHeight()));
    // Stops on a zero-sized view; the negated test also catches NaN.
    if (! (d > 0.0f))
        return;
    const auto x = (float) e.x, y = (float) e.y;
    const auto x0 = (float) pressPoint.x, y0 = (float) pressPoint.y;
    const auto a = ((k * x - k * y) - (k * x0 - k * y0)) / d + firstAtPress;
    const auto b = ((k * x + k * y) - (k * x0 + k * y0)) / (d / 2.0f) + secondAtPress;
    setNormalised (firstParameter, a);
    setNormalised (secondParameter, b);
}

void CompressorWindow::mouseUp (const juce::MouseEvent&)
{
    // Ends the gesture whatever the button.
    gesture.end (*this);
}

//==============================================================================
float ThresholdDragView::levelToProportion (float v) noexcept
{
    // Maps a level in decibels from -range..0 to 0..1, clamped: with range 60, -15 dB gives 0.75.
    return juce::jlimit (0.0f, 1.0f, (range + v) / range);
}

float ThresholdDragView::proportionOf (juce::RangedAudioParameter* p) const
{
    return p != nullptr ? levelToProportion (p->convertFrom0to1 (p->getValue())) : 0.0f;
}

// The inverse mapping: with range 60, a pointer at 0.75 gives -15 dB.
float ThresholdDragView::decibelsAt (float pointer) const noexcept
{
    return juce::jlimit (-range, 0.0f, pointer * range - range);
}

void ThresholdDragView::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || getHeight() <= 0)
        return;
    if (state != nullptr && state->undoManager != nullptr)
        state->undoManager->beginNewTransaction();
    gesture.begin (*this);
    // Proportion of height measured from the bottom. The targets are cleared before the subclass
    // chooses them, so none carry over from an earlier drag.
    dragStartY = 1.0f - e.position.y / (float) getHeight();
    dragTargets.clear();
    chooseTargets (dragStartY);
}

void ThresholdDragView::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || getHeight() <= 0)
        return;
    const auto c = 1.0f - e.position.y / (float) getHeight();
    auto plain = [] (juce::RangedAudioParameter* p) { return p->convertFrom0to1 (p->getValue()); };
    for (auto& target : dragTargets)
    {
        if (target.parameter == nullptr)
            continue;
        // Each target moves by the vertical travel from its own start. Example: range 60, start
        // 0.5, a drag up by a quarter of the height gives (0.25 + 0.5) × 60 - 60 = -15 dB.
        const auto v = juce::jlimit (-range, 0.0f, (c - dragStartY + target.startProportion) * range - range);
        assignPlainValue (target.parameter, v);
        // When both hosts exist, the pair keeps upper ≥ lower: if the moved one crosses the other,
        // the other is set to its value. The check reads both values back from the parameters.
        if (upperHost != nullptr && lowerHost != nullptr)
        {
            if (target.parameter == upperHost && plain (upperHost) < plain (lowerHost))
                assignPlainValue (lowerHost, plain (upperHost));
            else if (target.parameter == lowerHost && plain (lowerHost) > plain (upperHost))
                assignPlainValue (upperHost, plain (lowerHost));
        }
    }
    repaint();
}

void ThresholdDragView::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    dragTargets.clear();
    gesture.end (*this);
}

//==============================================================================
bool DoubleCompressorWindow::refreshFromParameters()
{
    // Returns true only if a threshold, the level, a slope or the knee differs from its copy.
    // inUse is copied without counting, so a change to secondInUse alone does not report a change.
    auto changed = false;
    auto copy = [&changed] (float& to, float from) {
        if (to != from)
        {
            to = from;
            changed = true;
        }
    };
    if (upperHost != nullptr)
        copy (threshold1, upperHost->convertFrom0to1 (upperHost->getValue()));
    if (lowerHost != nullptr)
        copy (threshold2, lowerHost->convertFrom0to1 (lowerHost->getValue()));
    if (levelPointer != nullptr)
        copy (level, levelPointer->load (std::memory_order_relaxed));
    copy (slope1, firstSlope);
    copy (slope2, secondSlope);
    copy (knee, kneeWidth);
    inUse = secondInUse;
    return changed;
}

void DoubleCompressorWindow::chooseTargets (float)
{
    // Both thresholds are always dragged together, whatever the pointer height.
    dragTargets.push_back ({ upperHost, proportionOf (upperHost) });
    dragTargets.push_back ({ lowerHost, proportionOf (lowerHost) });
}

juce::Path DoubleCompressorWindow::transferCurves (float w, float h)
{
    const auto a = levelToProportion (threshold1);
    // When the second stage is unused, its threshold sits at the bottom and slope2 is forced to 1,
    // and that member keeps the value.
    const auto b = inUse ? levelToProportion (threshold2) : 0.0f;
    const auto s1 = slope1;
    if (! inUse)
        slope2 = 1.0f;
    const auto s2 = slope2;
    const auto k = knee / range;
    auto screen = [w, h] (float x, float y) { return juce::Point<float> (x * w, (1.0f - y) * h); };

    const auto e2 = screen (b + k, b + k);
    const auto s1p = screen (a - k, a - k);
    const auto mid = (e2 + s1p) * 0.5f;
    // When the two knees overlap, the end of the lower knee and the start of the upper knee are
    // both clamped to their midpoint, so the path never runs backwards. Example: a = 0.5, b =
    // 0.45, k = 0.1 gives knee points at 0.55 and 0.4, and both collapse to (0.475, 0.475).
    const juce::Point<float> end2 { juce::jmin (e2.x, mid.x), juce::jmax (e2.y, mid.y) };
    const juce::Point<float> start1 { juce::jmax (s1p.x, mid.x), juce::jmin (s1p.y, mid.y) };

    juce::Path p;
    // Below b the line has slope s2, so at x = 0 it sits at b × (1 - s2); with s2 = 1 it starts at
    // the bottom-left corner.
    p.startNewSubPath (screen (0.0f, b * (1.0f - s2)));
    p.lineTo (screen (b - k, b - k * s2));
    p.quadraticTo (screen (b, b), end2);
    p.lineTo (start1);
    p.quadraticTo (screen (a, a), screen (a + k, a + k * s1));
    // Above a the line has slope s1 and reaches a + (1 - a) × s1 at the right edge.
    p.lineTo (screen (1.0f, a + (1.0f - a) * s1));
    return p;
}

void DoubleCompressorWindow::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto t = getLineThickness (this);
    const auto lines = dimmed ? white.withAlpha ((juce::uint8) 0x66) : white;

    g.setColour (lines);
    dashedDiagonal (g, w, h, t);

    auto curve = transferCurves (w, h);
    g.setColour (dimmed ? accentColour.withAlpha ((juce::uint8) 0x80) : accentColour);
    g.strokePath (curve, juce::PathStrokeType (t));
    curve.lineTo (w, h);
    curve.lineTo (0.0f, h);
    curve.closeSubPath();

    const auto thin = getThinLineThickness (this);
    g.setColour (lines);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), thin);
    g.reduceClipRegion (curve);
    // Example: level -15 gives q = 0.25, so the fill under the curve covers 0.75w; a level of -60
    // or lower draws nothing.
    const auto q = juce::jlimit (0.0f, 1.0f, 1.0f - (level + 60.0f) / 60.0f);
    if (showsLevel && 1.0f - q > 0.01f)
    {
        g.setColour (accentColour.withAlpha (0.2f));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w * (1.0f - q), h));
    }
    g.setColour (lines);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), thin);
}

//==============================================================================
MultibandCompressorBandView::MultibandCompressorBandView()
    : upperFill (juce::Colour (UIView::defaultAccent).darker (0.4f)),
      lowerFill (juce::Colour (UIView::defaultAccent).brighter (0.4f))
{
}

void MultibandCompressorBandView::chooseTargets (float pointer)
{
    // A missing upper host counts as 0 dB and a missing lower host as -range. Upper is tested
    // first, so where the two 3 dB zones overlap only the upper threshold is dragged.
    const auto d = decibelsAt (pointer);
    const auto upper = upperHost != nullptr ? upperHost->convertFrom0to1 (upperHost->getValue()) : 0.0f;
    const auto lower = lowerHost != nullptr ? lowerHost->convertFrom0to1 (lowerHost->getValue()) : -range;
    if (d >= upper - 3.0f)
        dragTargets.push_back ({ upperHost, proportionOf (upperHost) });
    else if (d <= lower + 3.0f)
        dragTargets.push_back ({ lowerHost, proportionOf (lowerHost) });
    else
    {
        // Between the two zones the whole band moves: both thresholds shift together.
        dragTargets.push_back ({ upperHost, proportionOf (upperHost) });
        dragTargets.push_back ({ lowerHost, proportionOf (lowerHost) });
    }
}

// The hover zones match chooseTargets: near upper only that line is highlighted, near lower only
// that one, and in between both. It repaints only when a flag changes.
void MultibandCompressorBandView::mouseMove (const juce::MouseEvent& e)
{
    if (getHeight() <= 0)
        return;
    const auto d = decibelsAt (1.0f - e.position.y / (float) getHeight());
    const auto upper = upperHost != nullptr ? upperHost->convertFrom0to1 (upperHost->getValue()) : 0.0f;
    const auto lower = lowerHost != nullptr ? lowerHost->convertFrom0to1 (lowerHost->getValue()) : -range;
    const auto inUpper = d >= upper - 3.0f;
    const auto inLower = ! inUpper && d <= lower + 3.0f;
    const auto newUpper = ! inLower;
    const auto newLower = ! inUpper;
    if (newUpper != upperHovered || newLower != lowerHovered)
    {
        upperHovered = newUpper;
        lowerHovered = newLower;
        repaint();
    }
}

void MultibandCompressorBandView::mouseExit (const juce::MouseEvent&)
{
    if (upperHovered || lowerHovered)
        repaint();
    upperHovered = lowerHovered = false;
}

void MultibandCompressorBandView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto t = getLineThickness (this);
    const auto lines = dimmed ? white.withAlpha ((juce::uint8) 0x80) : white;
    const auto upper = levelToProportion (upperHost != nullptr ? upperHost->convertFrom0to1 (upperHost->getValue()) : 0.0f);
    const auto lower = levelToProportion (lowerHost != nullptr ? lowerHost->convertFrom0to1 (lowerHost->getValue()) : -range);

    const auto yU = (1.0f - upper) * h;
    g.setColour (upperFill.withAlpha (fillAlpha));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, yU));
    g.setColour (lines);
    g.drawLine (0.0f, yU, w, yU, upperHovered && ! dimmed ? 2.0f * t : t);

    const auto yL = (1.0f - lower) * h;
    g.setColour (lowerFill.withAlpha (fillAlpha));
    // The lower fill starts at yL = (1 - lower) × h with height lower × h, so it always reaches
    // the bottom edge.
    g.fillRect (juce::Rectangle<float> (0.0f, yL, w, lower * h));
    g.setColour (lines);
    g.drawLine (0.0f, yL, w, yL, lowerHovered && ! dimmed ? 2.0f * t : t);

    if (! dimmed)
    {
        // The level bar is 8t wide and centred, rising from the bottom to level2. The level1
        // marker is a 2t-tall strip at that level's height. Both are hidden while dimmed.
        const auto bw = 8.0f * t;
        const auto x = (w - bw) / 2.0f;
        const auto p2 = levelToProportion (level2);
        g.setColour (barColour);
        g.fillRect (juce::Rectangle<float> (x, (1.0f - p2) * h, bw, p2 * h));
        g.setColour (markerColour);
        g.fillRect (juce::Rectangle<float> (x, (1.0f - levelToProportion (level1)) * h, bw, 2.0f * t));
    }
    g.setColour (white);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), 0.5f * t);
}
