// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/WaveshaperWindow.h"

#include "views/LayoutMetrics.h"

#include <cmath>

namespace
{
// Gives 0 at exactly 0, so the clamped shapes pass through the origin.
float sign (float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }

float plainOf (const juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); }
} // namespace

float WaveshaperWindow::shapeValue (int type, float x, float drive)
{
    // The steepness used by shapes 2 and 3: drive 1 gives k = 10.5.
    const auto k = drive * 10.0f + 0.5f;
    const auto inside = std::abs (x) <= 1.0f;
    switch (type)
    {
        // Beyond |x| = 1, the odd shapes clamp to sign(x) and the even polynomials 5 and 7 hold at
        // 1.
        case 0: return inside ? x : sign (x);
        // At x = 1 this gives 1.5 * (2 / 3) = 1, so it joins the clamp without a step.
        case 1: return inside ? 1.5f * (x - x * x * x / 3.0f) : sign (x);
        // Dividing by tanh(k) makes x = 1 land exactly on 1 for any drive.
        case 2: return std::tanh (k * x) / std::tanh (k);
        case 3: return x > 0.0f ? 1.0f - std::exp (-k * x) : std::exp (k * x) - 1.0f;
        case 4: return std::sin (x * juce::MathConstants<float>::halfPi);
        // Shapes 5 to 8 are the Chebyshev polynomials T2 to T5.
        case 5: return inside ? 2.0f * x * x - 1.0f : 1.0f;
        case 6: return inside ? 4.0f * x * x * x - 3.0f * x : sign (x);
        case 7: return inside ? 8.0f * std::pow (x, 4.0f) - 8.0f * x * x + 1.0f : 1.0f;
        case 8: return inside ? 16.0f * std::pow (x, 5.0f) - 20.0f * x * x * x + 5.0f * x : sign (x);
        case 9:
        {
            // Drive 0 gives b = 0 and a straight line. For any drive, x = 1 gives (1 - b) / (1 -
            // b) = 1.
            const auto b = -0.98f * drive;
            return (1.0f - b) * x / (1.0f + b * (1.0f - 2.0f * std::abs (x)));
        }
        // The exponent falls from 1 to 0.25 as drive rises from 0 to 1: at drive 1, x = 0.5 maps
        // to about 0.84.
        case 10: return sign (x) * std::pow (std::abs (x), 1.0f - 0.75f * drive);
        // Unknown types give a flat line at 0.
        default: return 0.0f;
    }
}

std::vector<juce::Point<float>> WaveshaperWindow::curvePoints() const
{
    std::vector<juce::Point<float>> points;
    // Bends each y by a sine of y itself, with amplitude 0.3 * wobbleAmount, so wobbleAmount 0
    // leaves the curve untouched.
    const auto wobble = [this] (float y) {
        return std::sin ((wobbleRate * 5.0f + 0.1f) * y * 5.0f * juce::MathConstants<float>::pi) * wobbleAmount * 0.3f;
    };
    // Samples run from -range to +range in 201 steps: range 1.2 gives a step of 0.012.
    const auto step = range / 100.0f;

    if (shapeType >= 0 && shapeType <= 9)
    {
        for (int i = -100; i <= 100; ++i)
        {
            const auto x = (float) i * step;
            const auto y = shapeValue (shapeType, x, drive);
            points.push_back ({ x, y + wobble (y) });
        }
    }
    else if (shapeType == 10)
    {
        // Shape 10 is sampled over the same x values in two loops and never gets the wobble.
        for (int i = -100; i < 0; ++i)
            points.push_back ({ (float) i * step, shapeValue (10, (float) i * step, drive) });
        for (int i = 0; i <= 100; ++i)
            points.push_back ({ (float) i * step, shapeValue (10, (float) i * step, drive) });
    }
    else if (shapeType == 11)
    {
        // Shape 11 is computed here rather than through shapeValue.
        const auto g = drive;
        const auto a = 4.0f * g + 1.0f;
        auto y = [g, a] (float x) {
            const auto m = 1.0f - (std::atan (2.0f * x + 1.0f) / std::atan (2.0f) + 1.0f) * 0.15f * g;
            return m * std::atan (a * x) / ((0.1f * g + 1.0f) * std::atan (a));
        };
        for (int i = -100; i <= 100; ++i)
        {
            const auto x = (float) i * step;
            auto v = y (x);
            // Adds a drive-scaled cosine bump over the first 34 non-negative samples only. It
            // starts at 0 when x = 0.
            if (i >= 0 && i <= 33)
                v += (1.0f - std::cos (6.0f * x * juce::MathConstants<float>::pi / 1.6f)) * 0.26f * g;
            points.push_back ({ x, v });
        }
    }
    // Shape types outside 0..11 leave the vector empty, so transferCurve draws only its two edge
    // lines.
    return points;
}

juce::Path WaveshaperWindow::transferCurve() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto cx = w / 2.0f, cy = h / 2.0f;
    // Pixels per unit: a 240-wide view with range 1.2 gives 100 px per unit, with 0 at the centre.
    const auto u = w / (2.0f * range), v = h / (2.0f * range);
    juce::Path p;
    // The first and last lines tie the sampled curve to the left edge at -1 and the right edge at
    // +1.
    p.startNewSubPath (0.0f, cy + v);
    for (auto point : curvePoints())
        p.lineTo (cx + point.x * u, cy - point.y * v);
    p.lineTo (w, cy - v);
    return p;
}

void WaveshaperWindow::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto t = getLineThickness (this);
    const auto cx = w / 2.0f, cy = h / 2.0f;
    const auto u = w / (2.0f * range), v = h / (2.0f * range);

    // Cached until resized clears it: lines at 0 and at +-1 unit on both axes.
    if (gridPath.isEmpty())
    {
        gridPath.addLineSegment ({ cx, 0.0f, cx, h }, 0.0f);
        gridPath.addLineSegment ({ 0.0f, cy, w, cy }, 0.0f);
        gridPath.addLineSegment ({ cx - u, 0.0f, cx - u, h }, 0.0f);
        gridPath.addLineSegment ({ 0.0f, cy + v, w, cy + v }, 0.0f);
        gridPath.addLineSegment ({ cx + u, 0.0f, cx + u, h }, 0.0f);
        gridPath.addLineSegment ({ 0.0f, cy - v, w, cy - v }, 0.0f);
    }
    g.setColour (juce::Colour (0xff808080));
    g.strokePath (gridPath, juce::PathStrokeType (0.5f * t));

    if (verticalHost != nullptr)
    {
        // A horizontal line at offset units, drawn only when a vertical host parameter is bound.
        // It is kept in offsetPath until resized clears it.
        if (offsetPath.isEmpty())
            offsetPath.addLineSegment ({ 0.0f, cy - offset * v, w, cy - offset * v }, 0.0f);
        g.setColour (juce::Colour (0xffffffff));
        g.strokePath (offsetPath, juce::PathStrokeType (t));
    }

    g.setColour (dimmed ? curveColour.withAlpha ((juce::uint8) 0x66) : curveColour);
    g.strokePath (transferCurve(), juce::PathStrokeType (1.5f * t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colour (0xffffffff));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), 0.5f * t);
}

void WaveshaperWindow::resized()
{
    // Clears both cached paths so the next paint rebuilds them for the new size.
    gridPath.clear();
    offsetPath.clear();
}

void WaveshaperWindow::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    // The undo step starts even when the parameters are unbound; the gesture and the start values
    // need both of them.
    if (state != nullptr && state->undoManager != nullptr)
        state->undoManager->beginNewTransaction();
    if (verticalHost == nullptr || horizontalHost == nullptr)
        return;
    gesture.begin (*this);
    dragStart = e.getPosition();
    // The drag is relative: each move adds the mouse offset to these values taken at the press.
    verticalStart = plainOf (*verticalHost);
    horizontalStart = plainOf (*horizontalHost);
}

void WaveshaperWindow::mouseDrag (const juce::MouseEvent& e)
{
    // Without an active gesture (right press or unbound parameters) nothing is written. A zero
    // size would divide by zero below.
    if (e.mods.isRightButtonDown() || ! gesture.isActive() || getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto v = (float) getHeight() / (2.0f * range);
    // Screen y grows downwards, hence the subtraction. At height 240 and range 1.2, v = 100 px per
    // unit, so dragging up 50 px adds 50.
    assignPlainValue (verticalHost, verticalStart - (float) (e.y - dragStart.y) / v * 100.0f);
    // Width / range pixels make one unit: at width 240, dragging right 50 px adds 0.25.
    assignPlainValue (horizontalHost, horizontalStart + (float) (e.x - dragStart.x) / ((float) getWidth() / range));
}

void WaveshaperWindow::mouseUp (const juce::MouseEvent&)
{
    // Ends on any button. end does nothing when no gesture was begun.
    gesture.end (*this);
}
