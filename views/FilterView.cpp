// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/FilterView.h"

#include "core/math/MathHelpers.h"
#include "views/FilterResponse.h"
#include "views/LayoutMetrics.h"

#include <cmath>

FilterView::FilterView()
{
    hold = true;
    valueLabel.setJustificationType (juce::Justification::left);
    // The label ignores clicks, so drags that start over it still reach the pad underneath.
    valueLabel.setInterceptsMouseClicks (false, false);
    valueLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (valueLabel);
    responsePath.setUsingNonZeroWinding (true);
    modulatedPath.setUsingNonZeroWinding (true);
}

// Only the cutoff parameter is mapped on the note scale; the resonance and any other parameter use
// the base class mapping. A null axis or parameter is ignored.
void FilterView::positionToParameter (float position, juce::RangedAudioParameter* parameter, const ParameterAxis* axis)
{
    if (axis == nullptr || parameter == nullptr)
        return;
    if (parameter == xHostParameter)
        assignPlainValue (parameter, FilterResponse::frequencyFromProportion (position, *axis));
    else
        XYControlView::positionToParameter (position, parameter, axis);
}

juce::Path FilterView::createResponsePath (float frequency, float resonance) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Gain is fixed at 0. design limits the cutoff and resonance itself, so raw parameter values
    // can be passed in.
    const auto c = FilterResponse::design (frequency, resonance, 0.0f, filterType);

    juce::Path p;
    p.setUsingNonZeroWinding (true);
    // The outline starts at the bottom-left and ends at the bottom-right, so the closed path
    // encloses the area under the curve.
    p.startNewSubPath (0.0f, h);
    for (int x = 0; x < getWidth(); ++x)
    {
        const auto phi = FilterResponse::frequencyAtColumn ((float) x, w);
        // Dividing by the half rate turns the column's frequency into the 0..1 position that
        // getBiquadMagnitude expects.
        auto magnitude = FilterResponse::getBiquadMagnitude (c, (double) phi / FilterResponse::halfRate);
        // Raising the magnitude to the power stages multiplies its decibels by the stage count, so
        // two stages of +6 dB draw +12 dB.
        magnitude = std::pow (magnitude, (double) stages);
        // No lower limit: a deep notch runs below the bottom edge and is clipped there.
        const auto level = juce::jmin ((float) (20.0 * std::log10 (magnitude)), FilterResponse::decibelRange);
        // A zero magnitude makes the level -infinity; that level, and a NaN, both place the point
        // four heights down, well outside the view.
        const auto y = std::isfinite (level) ? FilterResponse::yOfLevel (level, h) : h * 4.0f;
        p.lineTo ((float) x, y);
    }
    // For any type other than 0, the right edge gets an extra point at half the height (0 dB)
    // before the outline drops to the bottom corner.
    if (filterType != 0)
        p.lineTo (w, h * 0.5f);
    p.lineTo (w, h);
    p.closeSubPath();
    return p;
}

void FilterView::rebuild()
{
    responsePath.clear();
    modulatedPath.clear();
    // Without both parameters the paths stay empty and the label is blank; paint then draws only
    // the fills of empty paths and the frame.
    if (xHostParameter == nullptr || yHostParameter == nullptr)
    {
        valueLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    const auto frequency = plainValueOf (*xHostParameter);
    const auto resonance = plainValueOf (*yHostParameter);
    // The label shows the limited values, so it matches what the curve draws.
    valueLabel.setText (FilterResponse::singleLabelText (FilterResponse::limitFrequency (frequency),
                                                         FilterResponse::limitResonance (resonance)),
                        juce::dontSendNotification);
    responsePath = createResponsePath (frequency, resonance);
    // lastDisplayX goes through mtof before it is used as a frequency, while lastDisplayY is
    // passed as it is.
    if (! dimmed && hasDisplayValues())
        modulatedPath = createResponsePath (DorvikDSP::mtof (lastDisplayX), lastDisplayY);
}

void FilterView::repaintIfNeeded()
{
    // Each followDisplayValue call comes before "|| changed" so both always run and both stored
    // values are updated; with the operands swapped, a set flag would skip them.
    auto changed = needsRepaint.exchange (false);
    changed = followDisplayValue (xDisplay, lastDisplayX) || changed;
    changed = followDisplayValue (yDisplay, lastDisplayY) || changed;

    if (changed)
    {
        rebuild();
        repaint();
    }
}

void FilterView::resized()
{
    const auto font = getDefaultFont (this);
    const auto h = font.getHeight();
    // The label's font is 0.8 of the default height, clamped, and the label is placed a third of
    // that height from the top.
    valueLabel.setFont (font.withHeight (juce::jlimit (0.1f, 10000.0f, 0.8f * h)));
    valueLabel.setBounds (0, (int) (h / 3.0f), getWidth(), (int) h);
    // The curves depend on the width and height, so they are rebuilt on every resize.
    rebuild();
}

void FilterView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto t = getLineThickness (this);
    const auto white = juce::Colour (0xffffffff);
    // This uses the same condition as rebuild, plus a check that a modulated curve was actually
    // built.
    const auto showsModulation = ! dimmed && hasDisplayValues() && ! modulatedPath.isEmpty();

    if (showsModulation)
    {
        // Each channel of the accent colour is halved, and alpha is set to 102 of 255.
        const auto halved = juce::Colour ((juce::uint8) (accentColour.getRed() / 2), (juce::uint8) (accentColour.getGreen() / 2),
                                          (juce::uint8) (accentColour.getBlue() / 2), (juce::uint8) 102);
        g.setColour (halved);
        g.fillPath (modulatedPath);
    }

    const auto top = dimmed ? accentColour.withAlpha (0.4f) : accentColour;
    const auto bottom = accentColour.withAlpha (dimmed ? 0.1f : 0.4f);
    // The gradient runs from half the height to the bottom. It is filled over the modulated fill,
    // and the strokes and the frame come after it, so the outlines sit on top.
    g.setGradientFill (juce::ColourGradient (top, 0.0f, h * 0.5f, bottom, 0.0f, h, false));
    g.fillPath (responsePath);

    if (showsModulation)
    {
        g.setColour (white.withAlpha (0.5f));
        g.strokePath (modulatedPath, juce::PathStrokeType (t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    if (! responsePath.isEmpty())
    {
        g.setColour (white);
        g.strokePath (responsePath, juce::PathStrokeType (t));
    }
    g.setColour (white);
    // The frame is stroked at half the line thickness.
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), t * 0.5f);
}
