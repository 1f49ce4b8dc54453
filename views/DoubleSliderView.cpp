// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/DoubleSliderView.h"

#include "views/FilterResponse.h"
#include "views/LayoutMetrics.h"

#include <cmath>

DoubleSliderView::DoubleSliderView()
{
    for (auto* label : { &lowLabel, &highLabel })
    {
        // The labels pass clicks through, so presses over them drag the thumbs.
        label->setInterceptsMouseClicks (false, false);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (*label);
    }
    lowLabel.setJustificationType (juce::Justification::left);
    highLabel.setJustificationType (juce::Justification::right);
}

void DoubleSliderView::frequencyToProportion (float value, std::atomic<float>& proportion, const ParameterAxis& axis)
{
    // Stores the unlimited proportion, so a value off the axis draws a thumb outside the bar.
    proportion = FilterResponse::proportionFromFrequency (value, axis);
}

void DoubleSliderView::setFrequencyFromProportion (float proportion, juce::RangedAudioParameter* parameter, const ParameterAxis& axis)
{
    assignPlainValue (parameter, FilterResponse::frequencyFromProportion (proportion, axis));
}

void DoubleSliderView::setParameterValue (const juce::String& id, float value)
{
    // Compared in place: this may run on the audio thread.
    if (id == lowAxis.parameterId.c_str())
        frequencyToProportion (value, lowPosition, lowAxis);
    else if (id == highAxis.parameterId.c_str())
        frequencyToProportion (value, highPosition, highAxis);
    else
        return;
    needsRepaint = true;
}

juce::String DoubleSliderView::labelText (float frequency)
{
    // Rounds to the nearest whole hertz; for example, 439.6 gives "440 Hz".
    return juce::String (std::lround (frequency)) + " Hz";
}

void DoubleSliderView::updateLabels()
{
    if (lowParameter != nullptr)
        lowLabel.setText (labelText (plainValueOf (*lowParameter)), juce::dontSendNotification);
    if (highParameter != nullptr)
        highLabel.setText (labelText (plainValueOf (*highParameter)), juce::dontSendNotification);
}

void DoubleSliderView::refresh()
{
    // exchange clears the mark, so a change arriving later is shown on the next refresh.
    if (needsRepaint.exchange (false))
    {
        updateLabels();
        repaint();
    }
}

void DoubleSliderView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto l = w * lowPosition.load();
    const auto hi = w * highPosition.load();
    // A segment without a colour falls back to the default accent, and a faded segment is drawn at
    // about 30 percent opacity.
    auto colour = [this] (size_t i, bool faded) {
        const auto c = i < segmentColours.size() ? segmentColours[i] : juce::Colour (UIView::defaultAccent);
        return faded ? c.withAlpha ((juce::uint8) 76) : c;
    };

    g.setColour (colour (0, segmentFaded[0]));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, l, h));
    g.setColour (colour (1, segmentFaded[1] || dimmed));
    // The middle width is clamped at zero, so crossed thumbs draw no middle segment.
    g.fillRect (juce::Rectangle<float> (l, 0.0f, juce::jmax (hi - l, 0.0f), h));
    g.setColour (colour (2, segmentFaded[2]));
    g.fillRect (juce::Rectangle<float> (hi, 0.0f, w - hi, h));

    g.setColour (juce::Colour (0xffffffff));
    // Each thumb is 4 pixels wide, centred on its position, and covers 70 percent of the height.
    g.fillRoundedRectangle (l - 2.0f, h * 0.15f, 4.0f, h * 0.7f, 1.6f);
    g.fillRoundedRectangle (hi - 2.0f, h * 0.15f, 4.0f, h * 0.7f, 1.6f);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), getLineThickness (this) * 0.5f);
}

void DoubleSliderView::resized()
{
    const auto font = getDefaultFont (this);
    for (auto* label : { &lowLabel, &highLabel })
    {
        // Both labels cover the whole bar; their justification puts the low reading at the left
        // end and the high one at the right.
        label->setBounds (getLocalBounds());
        if (label->getFont() != font)
            label->setFont (font);
    }
    updateLabels();
}

void DoubleSliderView::dragStep (float x)
{
    switch (dragMode)
    {
        // Single-thumb drags store x unclamped; the parameter limits the frequency it receives.
        case dragLow:
            lowPosition = x;
            setFrequencyFromProportion (x, lowParameter, lowAxis);
            break;
        case dragHigh:
            highPosition = x;
            setFrequencyFromProportion (x, highParameter, highAxis);
            break;
        case dragBoth:
        {
            // Both thumbs move by the distance since the press and are clamped independently, so
            // the band narrows at an edge. For example, low 0.2, high 0.6 and a press at 0.4
            // dragged to 0.9 give low 0.7 and high 1.0.
            const auto shift = x - pressPosition;
            lowPosition = juce::jlimit (0.0f, 1.0f, lowAtPress + shift);
            highPosition = juce::jlimit (0.0f, 1.0f, highAtPress + shift);
            setFrequencyFromProportion (lowPosition, lowParameter, lowAxis);
            setFrequencyFromProportion (highPosition, highParameter, highAxis);
            break;
        }
        default:
            return;
    }
    updateLabels();
    repaint();
}

void DoubleSliderView::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || getWidth() <= 0)
        return;
    if (state != nullptr && state->undoManager != nullptr)
        state->undoManager->beginNewTransaction();
    gesture.begin (*this);

    const auto x = e.position.x / (float) getWidth();
    pressPosition = x;
    const auto low = lowPosition.load();
    const auto high = highPosition.load();
    const auto d = std::abs (x - low);
    const auto dd = std::abs (x - high);
    // Both thumbs are dragged only when the press is strictly between them and more than 0.05 of
    // the width from each. Otherwise the nearer thumb is dragged, with ties going to high. For
    // example, with low 0.2 and high 0.6, a press at 0.22 drags low.
    if (low < x && x < high && d > 0.05f && dd > 0.05f)
    {
        lowAtPress = low;
        highAtPress = high;
        dragMode = dragBoth;
    }
    else
    {
        dragMode = d < dd ? dragLow : dragHigh;
    }
    dragStep (x);
}

void DoubleSliderView::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown() && getWidth() > 0)
        dragStep (e.position.x / (float) getWidth());
}

void DoubleSliderView::mouseUp (const juce::MouseEvent& e)
{
    // The release point is applied as a last step, then dragNone makes dragStep ignore any later
    // drag.
    if (! e.mods.isRightButtonDown() && getWidth() > 0)
        dragStep (e.position.x / (float) getWidth());
    dragMode = dragNone;
    gesture.end (*this);
}
