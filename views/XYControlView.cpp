// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/XYControlView.h"

#include "views/LayoutMetrics.h"

void XYControlView::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    // Hovering enlarges the handle. The repaint waits for the next repaintIfNeeded.
    needsRepaint = true;
}

void XYControlView::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    needsRepaint = true;
}

void XYControlView::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || dragging)
        return;

    // The undo step and gesture open before the first position write, so every write of the drag
    // lands inside them.
    beginUndoStep (state);
    gesture.begin (*this);
    dragging = true;
    takePositionFromMouse (e);
}

void XYControlView::mouseDrag (const juce::MouseEvent& e)
{
    // Moves after a right press are dropped inside takePositionFromMouse, because dragging stays
    // false.
    if (! e.mods.isRightButtonDown())
        takePositionFromMouse (e);
}

void XYControlView::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // With hold on, or on a right release, the point stays where it was let go.
    if (! e.mods.isRightButtonDown() && ! hold)
    {
        xPosition = restPosition.x;
        yPosition = restPosition.y;
        writeBothPositions();
        repaint();
    }
    dragging = false;
    gesture.end (*this);
}

void XYControlView::takePositionFromMouse (const juce::MouseEvent& e)
{
    if (! dragging || getWidth() <= 0 || getHeight() <= 0)
        return;

    // Positions are clamped to 0..1, with y inverted so the bottom is 0: at 200 x 100, a mouse at
    // (250, 25) gives (1.0, 0.75).
    xPosition = juce::jlimit (0.0f, 1.0f, e.position.x / (float) getWidth());
    yPosition = juce::jlimit (0.0f, 1.0f, 1.0f - e.position.y / (float) getHeight());
    writeBothPositions();
    repaint();
}

void XYControlView::writeBothPositions()
{
    // Both axes are written every time; assignPlainValue only notifies the host for the axis that
    // changed.
    positionToParameter (xPosition, xHostParameter, xAxis);
    positionToParameter (yPosition, yHostParameter, yAxis);
}

void XYControlView::repaintIfNeeded()
{
    // exchange reads and clears in one step, so a mark set from another thread is handled now or
    // on the next call, never lost.
    if (needsRepaint.exchange (false))
        repaint();
}

void XYControlView::positionToParameter (float position, juce::RangedAudioParameter* parameter, const ParameterAxis* axis)
{
    // An axis that is not set leaves its parameter untouched.
    if (axis != nullptr)
        assignPlainValue (parameter, axis->fromProportion (position));
}

void XYControlView::valueToPosition (float value, float& position, const ParameterAxis* axis)
{
    if (axis != nullptr)
        position = axis->toProportion (value);
}

void XYControlView::setParameterValue (const juce::String& parameterId, float plainValue)
{
    // May run on the audio thread: the ids are compared in place, without a copy.
    float position = 0.0f;
    // The x axis is checked first, so an id matching both axes only moves x.
    if (xAxis != nullptr && parameterId == xAxis->parameterId.c_str())
    {
        valueToPosition (plainValue, position, xAxis);
        xPosition = position;
    }
    else if (yAxis != nullptr && parameterId == yAxis->parameterId.c_str())
    {
        valueToPosition (plainValue, position, yAxis);
        yPosition = position;
    }
}

void XYControlView::updateFromParameters()
{
    auto normalised = [] (const juce::RangedAudioParameter* p) {
        const auto& range = p->getNormalisableRange();
        // Snapping to a legal value before converting back puts a stepped parameter's point on its
        // step. This uses the host's range, not the axis.
        return range.convertTo0to1 (range.snapToLegalValue (p->convertFrom0to1 (p->getValue())));
    };

    if (xHostParameter != nullptr)
        xPosition = normalised (xHostParameter);
    if (yHostParameter != nullptr)
        yPosition = normalised (yHostParameter);
}

void XYControlView::setHold (bool shouldHold)
{
    // Only a change from on to off resets the point; turning hold on, or setting the same value
    // again, does not.
    const auto released = hold && ! shouldHold;
    hold = shouldHold;
    if (released)
    {
        xPosition = restPosition.x;
        yPosition = restPosition.y;
        writeBothPositions();
    }
}

float XYControlView::getHandleSize() const noexcept
{
    // The handle is 12 line thicknesses across, or 14 while hovered.
    return getLineThickness (this) * (hovered ? 14.0f : 12.0f);
}

juce::Point<float> XYControlView::getHandleCentre() const noexcept
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto half = getHandleSize() * 0.5f;
    // Lower bound first: in a pad smaller than the handle the centre sits at its half size.
    auto limit = [half] (float v, float extent) { return juce::jmin (juce::jmax (v, half), extent - half); };
    // Y is inverted so position 1 is at the top.
    return { limit (w * xPosition.load(), w), limit ((1.0f - yPosition.load()) * h, h) };
}

void XYControlView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto t = getLineThickness (this);
    const auto white = juce::Colour (0xffffffff);
    const auto x = xPosition.load();
    const auto y = yPosition.load();

    // With drawsOnlyWhileDragging set, the fill and handle appear only during a drag; the frame is
    // always drawn.
    if (! drawsOnlyWhileDragging || dragging)
    {
        if (showsFill)
        {
            // Two stacked washes, accent by x and white by y, each up to 70 %: (1, 0) gives a 70 %
            // accent wash and no white.
            g.setColour (accentColour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.7f * x)));
            g.fillRect (getLocalBounds());
            g.setColour (white.withAlpha (juce::jlimit (0.0f, 1.0f, 0.7f * y)));
            g.fillRect (getLocalBounds());
        }

        if (showsHandle)
        {
            const auto s = getHandleSize();
            const auto centre = getHandleCentre();
            // The crosshair is drawn only when there is no fill.
            if (! showsFill)
            {
                g.setColour (white.withAlpha (0.3f));
                g.fillRect (centre.x - t * 0.5f, 0.0f, t, h);
                g.fillRect (0.0f, centre.y - t * 0.5f, w, t);
            }
            g.setColour (white);
            g.fillEllipse (juce::Rectangle<float> (s, s).withCentre (centre));
            g.setColour (accentColour);
            // The accent disc at 90 % of the diameter leaves a thin white ring around the handle.
            g.fillEllipse (juce::Rectangle<float> (s * 0.9f, s * 0.9f).withCentre (centre));
        }
    }

    g.setColour (white);
    g.drawRect (getLocalBounds().toFloat(), t * 0.5f);
}
