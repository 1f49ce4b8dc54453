// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/CurveSequencerStep.h"

#include "views/LayoutMetrics.h"

#include <cmath>

// Shows one step's curve and holds its value and shape as atomics. attachToState reads the state's
// current values and registers the step as listener for both ids. After that, parameterChanged
// only stores values and sets needsRepaint, and refresh on the message thread copies the shape to
// the footer, repaints and reports the value to the delegate. User edits made through the grid are
// written back with assignPlainValue. paint draws the curve, the fill under it, the flash, the
// value handle and the play head, in that order.
CurveSequencerStep::CurveSequencerStep (int stepIndex, const Parameter& valueDescription, const Parameter* curveDescription)
    : valueAxis (makeParameterAxis (valueDescription)),
      curveAxis (curveDescription != nullptr ? std::optional<ParameterAxis> (makeParameterAxis (*curveDescription)) : std::nullopt),
      index (stepIndex)
{
    addAndMakeVisible (footer);
}

CurveSequencerStep::~CurveSequencerStep()
{
    // Listeners were added only by attachToState, and it sets state, so a step that was never
    // attached has nothing to remove.
    if (state != nullptr)
    {
        state->removeParameterListener (valueAxis.parameterId, this);
        if (curveAxis)
            state->removeParameterListener (curveAxis->parameterId, this);
    }
}

void CurveSequencerStep::attachToState (juce::AudioProcessorValueTreeState& s)
{
    state = &s;
    valueHostParameter = s.getParameter (valueAxis.parameterId);
    curveHostParameter = curveAxis ? s.getParameter (curveAxis->parameterId) : nullptr;

    if (auto* v = s.getRawParameterValue (valueAxis.parameterId))
        value = valueAxis.toProportion (v->load());
    // The shape parameter's value is rounded to the nearest whole shape number.
    if (curveAxis)
        if (auto* c = s.getRawParameterValue (curveAxis->parameterId))
            curve = juce::roundToInt (c->load());

    needsRepaint = true;
    // The current values are read before the listeners are added, and the repaint mark is set so
    // that the first refresh draws them and reports them.
    s.addParameterListener (valueAxis.parameterId, this);
    if (curveAxis)
        s.addParameterListener (curveAxis->parameterId, this);
}

void CurveSequencerStep::parameterChanged (const juce::String& parameterID, float newValue)
{
    // May run on the audio thread: the ids are compared in place, without a copy.
    if (parameterID == valueAxis.parameterId.c_str())
        value = valueAxis.toProportion (newValue);
    else if (curveAxis && parameterID == curveAxis->parameterId.c_str())
        curve = juce::roundToInt (newValue);
    needsRepaint = true;
}

bool CurveSequencerStep::refresh()
{
    // exchange clears the mark in the same step that reads it, so a change that arrives during
    // this refresh marks the step again for the next one.
    if (! needsRepaint.exchange (false))
        return false;

    // The footer's shape is a message-thread copy, taken here rather than on the thread
    // that changed the parameter.
    footer.curve = curve;
    repaint();
    footer.repaint();
    if (delegate != nullptr)
        delegate->stepValueChanged (index, value);
    return true;
}

void CurveSequencerStep::setValueFromUser (float newValue)
{
    value = newValue;
    // The proportion is mapped back to the parameter's own range before it is written.
    assignPlainValue (valueHostParameter, valueAxis.fromProportion (newValue));
}

void CurveSequencerStep::setCurveFromUser (int newCurve)
{
    curve = newCurve;
    footer.curve = newCurve;
    // A step without a curve axis keeps its shape only in this view.
    if (curveAxis)
        assignPlainValue (curveHostParameter, (float) newCurve);
}

void CurveSequencerStep::advanceFlash()
{
    if (! flashActive || dimmed)
        return;

    const auto remaining = flashLength - (float) flashCounter;
    // The flash level is remaining * 0.8 / flashLength. With a flashLength of 10, a counter of 0
    // gives 0.8, 5 gives 0.4 and 10 gives 0; at 11 the remainder is negative, so the flash stops
    // and the counter resets. Dimmed steps freeze the flash.
    flashLevel = flashLength > 0.0f ? juce::jlimit (0.0f, 0.8f, remaining * 0.8f / flashLength) : 0.0f;
    if (remaining < 0.0f)
    {
        flashLevel = 0.0f;
        flashActive = false;
        flashCounter = 0;
    }
    else
    {
        ++flashCounter;
    }
    repaint();
}

juce::Rectangle<int> CurveSequencerStep::playheadArea() const
{
    if (playhead < 0.0f)
        return {};
    // The line (t wide) and the dot (8 t across) centred on it, with a pixel of
    // antialiasing either side.
    const auto t = getLineThickness (this);
    const auto x = curveWidth * playhead;
    const auto halfDot = 4.0f * t;
    const auto left = x - halfDot;
    const auto right = x + juce::jmax (t, halfDot);
    // The area covers the full height, with one extra pixel on each side for antialiasing.
    return juce::Rectangle<float> (left, 0.0f, right - left, (float) getHeight()).getSmallestIntegerContainer().expanded (1, 0);
}

void CurveSequencerStep::setPlayhead (float position, float value)
{
    if (position == playhead && value == playValue)
        return;
    // The area is taken before and after the move, so that the union erases the old strip and
    // draws the new one.
    const auto before = playheadArea();
    playhead = position;
    playValue = value;
    repaint (before.getUnion (playheadArea()));
}

void CurveSequencerStep::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    curveWidth = w;
    curveHeight = h * stepScale;
    // With a height of 100 and stepScale 0.88, the curve area is the top 88 pixels and the footer
    // fills the 12 below them.
    footer.setBounds (0, (int) (h * stepScale), getWidth(), (int) ((1.0f - stepScale) * h));
}

std::pair<float, float> CurveSequencerStep::getCurveEnds() const noexcept
{
    const auto v = value.load();
    switch (curve.load())
    {
        // Shapes 1 and 4 end at the next step's value, 2 ends at the top and 3 starts from it. Any
        // other number holds the value flat.
        case 1:
        case 4: return { v, nextValue };
        case 2: return { v, 1.0f };
        case 3: return { 1.0f, v };
        default: return { v, v };
    }
}

juce::Path CurveSequencerStep::makeCurvePath (float w, float h) const
{
    const auto [a, b] = getCurveEnds();
    juce::Path p;
    p.startNewSubPath (0.0f, (1.0f - a) * h);
    if (curve.load() == 4)
    {
        const auto pi = juce::MathConstants<float>::pi;
        for (int i = 0; i <= 20; ++i)
        {
            const auto g = std::sin ((float) i / 20.0f * pi - pi / 2.0f) * 0.5f + 0.5f;
            // g eases from 0 to 1 along half a sine, so i = 10 gives sin(0) = 0 and g = 0.5,
            // halfway between the ends.
            p.lineTo ((float) i / 20.0f * w, ((1.0f - g) * (1.0f - a) + g * (1.0f - b)) * h);
        }
    }
    p.lineTo (w, (1.0f - b) * h);
    return p;
}

void CurveSequencerStep::paint (juce::Graphics& g)
{
    const auto w = curveWidth;
    const auto h = curveHeight;
    const auto t = getLineThickness (this);

    auto path = makeCurvePath (w, h);
    g.setColour (dimmed ? colour.withAlpha ((juce::uint8) 51) : colour);
    g.strokePath (path, juce::PathStrokeType (1.5f * t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // The fill closes at the height of displayCentre, not at the bottom, so it shades only the
    // area between the curve and that level.
    path.lineTo (w, (1.0f - displayCentre) * h);
    path.lineTo (0.0f, (1.0f - displayCentre) * h);
    path.closeSubPath();
    const auto top = colour.withAlpha ((juce::uint8) (dimmed ? 51 : 128));
    const auto bottom = colour.withAlpha ((juce::uint8) (dimmed ? 13 : 51));
    g.setGradientFill (juce::ColourGradient (top, 0.0f, h / 2.0f, bottom, 0.0f, h, false));
    g.fillPath (path);

    // The flash covers the whole step at an alpha of at most 0.8.
    g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, flashLevel)));
    g.fillRect (getLocalBounds());

    if (dimmed)
        return;

    const auto valueY = (1.0f - value.load()) * h;
    // The handle reaches extent above and below the value. Randomness 0.5 with h = 88 gives extent
    // 22 and a bar 44 pixels long.
    const auto extent = h * randomness / 2.0f;
    juce::Path handle;
    handle.startNewSubPath (w / 2.0f, valueY + extent);
    handle.lineTo (w / 2.0f, valueY - extent);
    // Each channel keeps about 0.77 of its distance from white, so a channel of 0 becomes 58.
    auto brighten = [] (juce::uint8 c) { return (juce::uint8) (255.0f - (float) (255 - c) * 0.7692308f); };
    const auto brighter = juce::Colour (brighten (colour.getRed()), brighten (colour.getGreen()), brighten (colour.getBlue()));
    g.setColour (brighter.withAlpha ((juce::uint8) 178));
    // A stroke of no length draws nothing, so without randomness the handle is a dot.
    if (extent > 0.0f)
        g.strokePath (handle, juce::PathStrokeType (8.0f * t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    else
        g.fillEllipse (w / 2.0f - 4.0f * t, valueY - 4.0f * t, 8.0f * t, 8.0f * t);

    if (playhead >= 0.0f)
    {
        const auto x = w * playhead;
        g.setColour (juce::Colour (playheadColour));
        g.fillRect (x, 0.0f, t, (float) getHeight());
        const auto d = 8.0f * t;
        // The dot sits at playValue within the curve area, on the play head line.
        g.fillEllipse (x - d / 2.0f, (1.0f - playValue) * h - d / 2.0f, d, d);
    }
}
