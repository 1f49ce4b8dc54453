// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/TableWindows.h"

#include "views/LayoutMetrics.h"

#include <cmath>

namespace
{
// Draws the table waveshaper and wavetable windows from cached paths and turns presses into writes
// of two parameters. TablePointerWindow maps each press and drag to plain values, opening an undo
// transaction and a gesture per press. TableWaveshaperWindow polls its owner's atomics in
// refreshIfValuesChanged, empties the cached paths a change affects and repaints; paint rebuilds
// only empty paths. WavetableWindow instead depends on invalidate or invalidateCurrentFrame being
// called, and both windows drop their caches on resize.
const juce::Colour white { 0xffffffff };

// Strokes only a path with content, and only when part of the window is being painted.
void strokeIfAny (juce::Graphics& g, const juce::Path& p, const juce::PathStrokeType& stroke)
{
    if (! p.isEmpty() && ! g.getClipBounds().isEmpty())
        g.strokePath (p, stroke);
}
} // namespace

//==============================================================================
void TablePointerWindow::write (juce::Point<float> p)
{
    // Sizes are held at 1 so a zero-size window never divides by zero.
    const auto w = (float) juce::jmax (1, getWidth());
    const auto h = (float) juce::jmax (1, getHeight());
    // In a 200 by 100 window, a press at (150, 25) writes 75 to the main parameter and 50 to the
    // second.
    assignPlainValue (mainParameter, (1.0f - p.y / h) * 100.0f);
    assignPlainValue (secondParameter, p.x * 200.0f / w - 100.0f);
}

void TablePointerWindow::mouseDown (const juce::MouseEvent& e)
{
    // A right-button press starts no gesture, so later drags write nothing.
    if (e.mods.isRightButtonDown())
        return;
    // Each press opens a new undo transaction, so a whole drag undoes as one step.
    if (state != nullptr && state->undoManager != nullptr)
        state->undoManager->beginNewTransaction();
    gesture.begin (*this);
    write (e.position);
}

void TablePointerWindow::mouseDrag (const juce::MouseEvent& e)
{
    // Drags write only while the gesture begun at the press is active.
    if (! e.mods.isRightButtonDown() && gesture.isActive())
        write (e.position);
}

void TablePointerWindow::mouseUp (const juce::MouseEvent&)
{
    gesture.end (*this);
}

//==============================================================================
void TableWaveshaperWindow::refreshIfValuesChanged()
{
    auto changed = false;
    // exchange (false) consumes the owner's flag, so one table change causes one rebuild. The row
    // count is reread, held at 1 or more, and at most mostRowsDrawn rows are drawn.
    if (tableChanged != nullptr && tableChanged->exchange (false))
    {
        stackedPath.clear();
        currentPath.clear();
        rows = (size_t) juce::jmax (rowCount != nullptr ? *rowCount : 1, 1);
        rowsDrawn = juce::jmin (rows, mostRowsDrawn);
        changed = true;
    }
    if (positionDisplay != nullptr)
    {
        // A relaxed load suffices because only the latest display value is read.
        const auto p = positionDisplay->load (std::memory_order_relaxed);
        if (p != lastPosition)
        {
            // A moved position changes only the current curve; the stacked rows stay cached.
            currentPath.clear();
            lastPosition = p;
            changed = true;
        }
    }
    if (secondDisplay != nullptr)
    {
        const auto s = secondDisplay->load (std::memory_order_relaxed);
        if (s != lastSecond)
        {
            // A changed second value alters every curve, so both caches are emptied.
            stackedPath.clear();
            currentPath.clear();
            lastSecond = s;
            changed = true;
        }
    }
    if (reset != nullptr && reset->exchange (false))
    {
        stackedPath.clear();
        currentPath.clear();
        changed = true;
    }
    if (changed)
        repaint();
}

juce::Point<float> TableWaveshaperWindow::tablePointToScreen (float xFraction, float value, float depth) const noexcept
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto n = (float) rowsDrawn;
    // Stacked, a row's baseline runs from 1/(n+2) to (n+1)/(n+2) of the height by depth, and its
    // values shrink by n; flat, the baseline is mid height. n = 5 puts depth 1 at 6/7 of the
    // height, near the bottom, and depth 0 at 1/7.
    const auto b = stacked ? (n * depth + 1.0f) / (n + 2.0f) : 0.5f;
    const auto a = stacked ? value * 0.38f / n : value * 0.45f;
    return { w * xFraction, (b - a) * h };
}

void TableWaveshaperWindow::createTablePath (float position, juce::Path& path) const
{
    // Nothing is added without a table or rows, or for a NaN or infinite position.
    if (table == nullptr || rows == 0 || ! std::isfinite (position))
        return;

    // x is the fractional row: f and g are the rows either side and w is g's weight. rows = 3 and
    // position 0.75 give x = 1.5, rows 1 and 2 at half weight, and depth 0.25.
    const auto x = (float) (rows - 1) * juce::jlimit (0.0f, 1.0f, position);
    const auto f = juce::jmin ((size_t) std::floor (x), rows - 1);
    const auto g = juce::jmin ((size_t) std::ceil (x), rows - 1);
    const auto w = x - (float) f;
    const auto depth = rows == 1 ? 0.5f : 1.0f - x / (float) (rows - 1);
    // The table is read as rows of pointsPerRow floats, so it must hold at least rows ×
    // pointsPerRow values.
    const auto* lower = table + f * pointsPerRow;
    const auto* upper = table + g * pointsPerRow;

    path.startNewSubPath (tablePointToScreen (0.0f, (1.0f - w) * lower[0] + w * upper[0], depth));
    // Fractions are i / pointsPerRow, so the last point lands at 399/400 of the width.
    for (size_t i = 1; i < pointsPerRow; ++i)
        path.lineTo (tablePointToScreen ((float) i / (float) pointsPerRow, w * upper[i] + (1.0f - w) * lower[i], depth));
}

void TableWaveshaperWindow::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto t = getLineThickness (this);

    if (stacked)
    {
        if (stackedPath.isEmpty())
        {
            // step spaces rowsDrawn positions over 0..1, and a step of 2 stops after position 0
            // when one row is drawn. rowsDrawn = 5 draws positions 0, 0.25, 0.5, 0.75 and 1 into
            // one path.
            const auto step = rowsDrawn == 1 ? 2.0f : 1.0f / (float) (rowsDrawn - 1);
            // Counted rather than summed, so the last row is not lost to rounding.
            for (size_t k = 0; (float) k * step <= 1.0f + 1.0e-6f; ++k)
                createTablePath (juce::jmin (1.0f, (float) k * step), stackedPath);
        }
        g.setColour (accentColour);
        strokeIfAny (g, stackedPath, juce::PathStrokeType (t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    else
    {
        // The quarter grid is built once per size; resized empties it.
        if (gridPath.isEmpty())
        {
            gridPath.addLineSegment ({ w * 0.5f, 0.0f, w * 0.5f, h }, 0.0f);
            gridPath.addLineSegment ({ 0.0f, h * 0.5f, w, h * 0.5f }, 0.0f);
            gridPath.addLineSegment ({ 0.0f, h * 0.25f, w, h * 0.25f }, 0.0f);
            gridPath.addLineSegment ({ 0.0f, h * 0.75f, w, h * 0.75f }, 0.0f);
            gridPath.addLineSegment ({ w * 0.25f, 0.0f, w * 0.25f, h }, 0.0f);
            gridPath.addLineSegment ({ w * 0.75f, 0.0f, w * 0.75f, h }, 0.0f);
        }
        g.setColour (juce::Colour (0xff808080));
        strokeIfAny (g, gridPath, juce::PathStrokeType (t * 0.5f));
    }

    // The current curve is drawn at the last polled position.
    if (currentPath.isEmpty())
        createTablePath (lastPosition, currentPath);
    g.setColour (white);
    strokeIfAny (g, currentPath, juce::PathStrokeType (1.5f * t));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), t * 0.5f);
}

void TableWaveshaperWindow::resized()
{
    // Every cache depends on the size, so all three are rebuilt on the next paint.
    gridPath.clear();
    stackedPath.clear();
    currentPath.clear();
}

//==============================================================================
juce::Point<float> WavetableWindow::framePointToScreen (size_t index, float value, float depth) const noexcept
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto x = index == 0 ? 0.0f : (float) index / (float) pointsPerFrame * w;
    const auto r = (float) rowCount;
    // This uses the same layout as tablePointToScreen, but the stacked spacing comes from rowCount
    // while depth comes from the frame position.
    const auto y = stacked ? ((r * depth + 1.0f) / (r + 2.0f) - value * 0.38f / r) * h : (0.5f - value * 0.45f) * h;
    return { x, y };
}

void WavetableWindow::createFramePath (float s, juce::Path& path) const
{
    // Nothing is added without a table, frames, points or rows, or for a non-finite position.
    if (table == nullptr || frameCount == 0 || pointsPerFrame == 0 || rowCount == 0 || ! std::isfinite (s))
        return;
    const auto x = (float) (frameCount - 1) * juce::jlimit (0.0f, 1.0f, s);
    const auto f = juce::jmin ((size_t) std::floor (x), frameCount - 1);
    const auto g = juce::jmin ((size_t) std::ceil (x), frameCount - 1);
    const auto d = x - (float) f;
    const auto depth = frameCount == 1 ? 0.5f : 1.0f - x / (float) (frameCount - 1);
    for (size_t i = 0; i < pointsPerFrame; ++i)
    {
        // Each point blends frames f and g by the fractional part d.
        const auto v = (1.0f - d) * table[f * pointsPerFrame + i] + d * table[g * pointsPerFrame + i];
        const auto p = framePointToScreen (i, v, depth);
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
}

void WavetableWindow::invalidate()
{
    framesPath.clear();
    currentPath.clear();
}

void WavetableWindow::invalidateCurrentFrame()
{
    currentPath.clear();
}

void WavetableWindow::paint (juce::Graphics& g)
{
    const auto t = getLineThickness (this);
    if (stacked)
    {
        if (framesPath.isEmpty() && rowCount > 0)
        {
            // Draws rowCount evenly spaced frame positions; with one row only position 0 is drawn.
            const auto k = rowCount == 1 ? 2.0f : 1.0f / (float) (rowCount - 1);
            for (size_t n = 0; (float) n * k <= 1.0f + 1.0e-6f; ++n)
                createFramePath (juce::jmin (1.0f, (float) n * k), framesPath);
        }
        g.setColour (accentColour);
        strokeIfAny (g, framesPath, juce::PathStrokeType (t));
    }
    // The current frame is rebuilt at position after invalidateCurrentFrame or invalidate.
    if (currentPath.isEmpty())
        createFramePath (position, currentPath);
    g.setColour (white);
    strokeIfAny (g, currentPath, juce::PathStrokeType (1.5f * t));
    g.drawRect (getLocalBounds().toFloat(), 0.5f * t);
}

void WavetableWindow::resized()
{
    // Both curve caches depend on the size.
    invalidate();
}
