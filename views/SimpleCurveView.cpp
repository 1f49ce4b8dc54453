// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/SimpleCurveView.h"

#include "core/math/MathHelpers.h"
#include "views/LayoutMetrics.h"

#include <cmath>

float SimpleCurveView::curveValue (float h, float bend) noexcept
{
    // The shared response curve, whose bend is held where it is defined for every input.
    return DorvikDSP::skewCurve (h, bend);
}

float SimpleCurveView::currentBend() const
{
    // Without a host parameter the bend is 0.
    return hostParameter != nullptr ? hostParameter->convertFrom0to1 (hostParameter->getValue()) : 0.0f;
}

juce::Path SimpleCurveView::makeCurvePath (juce::Rectangle<float> area, float bend) const
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();
    // A bipolar curve maps -1..1 onto the full height by halving each unit. An output of -1 lands
    // at the bottom, 0 in the middle and 1 at the top.
    const auto heightShare = bipolar ? 0.5f : 1.0f;

    juce::Path p;
    p.startNewSubPath (x, y + h);
    // The loop takes 100 samples at g = 0 to 0.99, and the last point is added at the top-right
    // corner after the loop.
    for (int i = 0; i < 100; ++i)
    {
        const auto g = (float) i / 100.0f;
        const auto input = bipolar ? 2.0f * g - 1.0f : g;
        p.lineTo (x + w * g, y + (1.0f - curveValue (input, bend)) * heightShare * h);
    }
    p.lineTo (x + w, y);
    return p;
}

void SimpleCurveView::drawCurve (juce::Graphics& g, juce::Rectangle<float> area, float bend, float alpha, bool hoverAware)
{
    // When dimmed, the alpha is a fixed 26 of 255, whatever alpha is asked for.
    g.setColour (dimmed ? accentColour.withAlpha ((juce::uint8) 26) : accentColour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
    const auto width = getLineThickness (this) * (hoverAware && hovered ? 2.2f : 1.8f);
    g.strokePath (makeCurvePath (area, bend), juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

std::optional<juce::Point<float>> SimpleCurveView::feedbackDotCentre (float o, float bend, float w, float h) const
{
    // The negated test rejects NaN as well as values outside -1..1.
    if (! (o >= -1.0f && o <= 1.0f))
        return std::nullopt;

    // The input at which the curve gives o: the curve's inverse, with the bend held
    // where the curve itself holds it so the division stays away from zero.
    const auto s = juce::jlimit (-DorvikDSP::maxSkew, DorvikDSP::maxSkew, bend);
    // With s = 0 the formula gives p = o, a straight line. For example, s = 0.5 and o = 0.5 give p
    // = 0.75/1 = 0.75; bipolar, this becomes x = 0.875 w and y = 0.25 h.
    auto p = (s + 1.0f) * o / (2.0f * std::abs (o) * s + (1.0f - s));
    auto shown = o;
    if (bipolar)
    {
        p = 0.5f * p + 0.5f;
        shown = 0.5f * o + 0.5f;
    }
    return juce::Point<float> (w * p, (1.0f - shown) * h);
}

void SimpleCurveView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto bend = currentBend();
    const auto t = getLineThickness (this);

    drawCurve (g, bounds, bend, 0.5f, true);

    // The modulated curve is drawn faintly only when it differs from the parameter's own bend.
    if (displayValues != nullptr && modulatedValue != bend)
        drawCurve (g, bounds, modulatedValue, 0.2f, false);

    if (feedbackValues != nullptr)
    {
        g.setColour (dimmed ? accentColour.withAlpha ((juce::uint8) 102) : accentColour);
        const auto d = 5.0f * t;
        const auto count = juce::jlimit (0, maxFeedback, feedbackCount);
        for (int i = 0; i < count; ++i)
        {
            const auto o = feedback[(size_t) i];
            bool drawn = false;
            // Equal values seen earlier are skipped, so identical feedback draws one dot.
            for (int j = 0; j < i && ! drawn; ++j)
                drawn = feedback[(size_t) j] == o;
            if (drawn)
                continue;

            if (const auto centre = feedbackDotCentre (o, bend, bounds.getWidth(), bounds.getHeight()))
                g.fillEllipse (centre->x - d / 2.0f, centre->y - d / 2.0f, d, d);
        }
    }

    g.setColour (dimmed ? juce::Colour (0x66ffffff) : juce::Colours::white);
    // The border is drawn last, above the curves and the dots.
    g.drawRect (bounds, 0.5f * t);
}

bool SimpleCurveView::refreshFromDisplayValues()
{
    bool changed = false;
    if (displayValues != nullptr)
    {
        // Relaxed loads give no ordering with other memory; each value is read and compared on its
        // own.
        const auto d = displayValues[0].load (std::memory_order_relaxed);
        if (d != lastDisplayValue)
        {
            lastDisplayValue = d;
            // The modulated value is converted to the parameter's plain range, or kept raw without
            // a parameter.
            modulatedValue = hostParameter != nullptr ? hostParameter->convertFrom0to1 (d) : d;
            changed = true;
        }
    }

    if (feedbackValues != nullptr)
    {
        const auto count = juce::jlimit (0, maxFeedback, feedbackCount);
        for (int i = 0; i < count; ++i)
        {
            const auto o = feedbackValues[i].load (std::memory_order_relaxed);
            if (o != feedback[(size_t) i])
            {
                // paint reads this copy rather than the atomics, so one frame sees a single set of
                // values.
                feedback[(size_t) i] = o;
                changed = true;
            }
        }
    }

    if (changed)
        needsRepaint = true;
    return changed;
}

void SimpleCurveView::repaintIfNeeded()
{
    // exchange tests and clears the flag in one step, so a flag set between the two is not lost.
    if (needsRepaint.exchange (false))
        repaint();
}

void SimpleCurveView::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    needsRepaint = true;
}

void SimpleCurveView::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    needsRepaint = true;
}

void SimpleCurveView::mouseDown (const juce::MouseEvent& e)
{
    // A press during an active gesture does not start a second one.
    if (e.mods.isRightButtonDown() || gesture.isActive())
        return;

    // The undo step opens before the gesture starts, and the start bend is recorded for the drag.
    beginUndoStep (state);
    gesture.begin (*this);
    dragStart = e.position;
    dragStartValue = currentBend();
}

void SimpleCurveView::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || ! gesture.isActive())
        return;

    const auto diagonal = std::sqrt ((float) (getWidth() * getWidth() + getHeight() * getHeight()));
    if (diagonal <= 0.0f)
        return;

    // d is the travel along the down-right diagonal. Half the view's diagonal changes the plain
    // value by 1. For example, in a 100 x 100 view a drag of 50 px right and 50 px down gives d =
    // 70.7, which adds 1.0, while a drag up-left lowers the value.
    const auto d = 0.7071f * (e.position.x + e.position.y) - 0.7071f * (dragStart.x + dragStart.y);
    assignPlainValue (hostParameter, d / (0.5f * diagonal) + dragStartValue);
    needsRepaint = true;
}

void SimpleCurveView::mouseUp (const juce::MouseEvent&)
{
    gesture.end (*this);
}

void SimpleCurveView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    // Arrives after the second click's release: a gesture of its own.
    beginUndoStep (state);
    gesture.begin (*this);
    // The reset to the default is a complete gesture, with begin and end around the single
    // assignment.
    assignPlainValue (hostParameter, defaultValue);
    gesture.end (*this);
    needsRepaint = true;
}
