// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/AnimatedContainers.h"

#include "containers/ContentArea.h"
#include "containers/ParameterBinding.h"
#include "core/math/MathHelpers.h"
#include "core/params/Parameter.h"
#include "views/EmbeddedFont.h"

#include <cmath>

GranulizerViewContainer::GranulizerViewContainer (ParameterBase* main, std::string caption)
    : UIContainer (main, std::move (caption))
{
    // The grains are drawn over the grid, so they are marked non-opaque. The background is added
    // first, which puts the grains in front of it.
    grains.setOpaque (false);
    grains.setFramesPerSecond (30);
    addAndMakeVisible (background);
    addAndMakeVisible (grains);
}

void GranulizerViewContainer::resized()
{
    UIContainer::resized();
    // Both children fill the same content area and are stacked, with the grains drawn last.
    fillContentArea (*this, background);
    fillContentArea (*this, grains);
}

//==============================================================================
MultiOscilloscopeContainer::MultiOscilloscopeContainer (ParameterBase* main, std::string caption)
    : UIContainer (main, std::move (caption))
{
    refreshesPeriodically = true;
    addAndMakeVisible (curves);
}

void MultiOscilloscopeContainer::refresh()
{
    // The flag is cleared after the repaint, so any number of requests between two refreshes
    // collapse into a single repaint.
    if (needsRepaint)
    {
        repaint();
        needsRepaint = false;
    }
}

void MultiOscilloscopeContainer::resized()
{
    const auto left = getLeftPadding();
    const auto top = getTopPadding();
    curves.setBounds ((int) left, (int) top, (int) ((float) getWidth() - top - left), (int) ((float) getHeight() - top - getBottomPadding()));
}

//==============================================================================
juce::String noteNameWithOctave (int note)
{
    static const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Adding 240 and taking the modulo twice keeps the index in 0..11 for negative notes too: note
    // -1 gives ((239 % 12) + 12) % 12 = 11, "B". The octave uses truncating division, so 69 gives
    // 69 / 12 - 1 = 4, "A4", and -1 gives "B-1".
    const auto index = ((note + 240) % 12 + 12) % 12;
    return juce::String (names[index]) + juce::String (note / 12 - 1);
}

juce::String FireflyViewContainer::frequencyText (float hz)
{
    // n is treated as a fractional note number and split into the nearest whole note plus an
    // offset. For example, 69.3 gives "A4", "+0.30" and then the Hz value.
    const auto n = DorvikDSP::ftom (hz);
    const auto rounded = (float) std::round (n);
    auto offset = n - rounded;
    // An offset that reads 0.00 is shown without a sign.
    if (std::abs (offset) < 0.005f)
        offset = 0.0f;
    // Negative offsets get their minus sign from juce::String; only positive ones need a "+"
    // added.
    return noteNameWithOctave ((int) rounded) + "\n" + (offset > 0.0f ? "+" : "") + juce::String (offset, 2) + "\n"
           + juce::String (hz, 1) + "Hz";
}

FireflyViewContainer::FireflyViewContainer (ParameterBase* main, std::string caption)
    : UIContainer (main, std::move (caption))
{
    for (auto* label : { &leftLabel, &rightLabel })
    {
        // The labels let clicks fall through to whatever lies beneath them.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }
    leftLabel.setColour (juce::Label::textColourId, juce::Colour (0xff54bd61));
    leftLabel.setJustificationType (juce::Justification::left);
    rightLabel.setColour (juce::Label::textColourId, juce::Colour (0xff00b8f8));
    rightLabel.setJustificationType (juce::Justification::right);
    for (auto& wing : wings)
        addAndMakeVisible (wing);
    refreshesPeriodically = true;
}

void FireflyViewContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    // Four values are read: a slot with fewer keeps both pointers empty.
    if (parameter == nullptr || parameter->displayValueCount < 4)
        return;
    // The slot's values sit next to each other: the first two drive the wings and the next two the
    // labels.
    wingValues = findDisplayValues (state, parameter);
    labelValues = wingValues != nullptr ? wingValues + 2 : nullptr;
}

void FireflyViewContainer::refresh()
{
    if (labelValues != nullptr)
    {
        juce::Label* labels[] = { &leftLabel, &rightLabel };
        for (size_t i = 0; i < 2; ++i)
        {
            const auto v = labelValues[i].load (std::memory_order_relaxed);
            // Text is rebuilt only when a value changes. Because the last values start at 0, a
            // first reading of exactly 0 leaves the label empty.
            if (v != lastLabelValues[i])
            {
                lastLabelValues[i] = v;
                labels[i]->setText (frequencyText (v), juce::dontSendNotification);
            }
        }
    }
    auto changed = false;
    if (wingValues != nullptr)
        for (size_t i = 0; i < 2; ++i)
        {
            const auto v = wingValues[i].load (std::memory_order_relaxed);
            if (v != lastWingValues[i])
            {
                lastWingValues[i] = v;
                changed = true;
            }
        }
    // The flag is copied into every wing by layOutWings, so a change to it alone also forces a
    // relayout and repaint.
    if (wingFlag != lastWingFlag)
    {
        lastWingFlag = wingFlag;
        changed = true;
    }
    if (changed)
    {
        layOutWings();
        repaint();
    }
}

void FireflyViewContainer::layOutWings()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto a = lastWingValues[0];
    const auto b = lastWingValues[1];
    for (size_t i = 0; i < wings.size(); ++i)
    {
        // Wings 0 and 1 take the first value, and wings 2 and 3 take the second.
        wings[i].level = i < 2 ? a : b;
        wings[i].useSecondColour = wingFlag;
    }
    // The upper wings open with the first value, the lower with the second; each spans from
    // the body outwards, and closes to nothing at the right-hand side.
    auto span = [] (FireflyWing& wing, float x0, float x1, float height) {
        const auto from = (int) x0, to = (int) x1;
        // The ends are ordered so the width is never negative. With w = 400 and a = 0.5, wing 0
        // spans 150..199 and wing 1 spans 200..250. With a = 0 they span 100..199 and 200..300,
        // and with a = 1 both shrink to about nothing.
        wing.setBounds (juce::jmin (from, to), 0, juce::jmax (from, to) - juce::jmin (from, to), (int) height);
    };
    span (wings[0], w / 2.0f - 1.0f, w / 4.0f * a + w / 4.0f, h);
    span (wings[1], w / 4.0f * (1.0f - a) + w / 2.0f, w / 2.0f, h);
    span (wings[2], w / 2.0f - 1.0f, w / 4.0f * b + w / 4.0f, h);
    span (wings[3], w / 4.0f * (1.0f - b) + w / 2.0f, w / 2.0f, h);
}

void FireflyViewContainer::resized()
{
    UIContainer::resized();
    // Label height follows the parent's height, or this container's own height when there is no
    // parent. A parent 500 high gives l = 90 and a font height of 27.
    const auto parentHeight = getParentComponent() != nullptr ? getParentComponent()->getHeight() : getHeight();
    const auto l = (int) (0.18f * (float) parentHeight);
    leftLabel.setBounds (0, getHeight() - l, getWidth() / 4, l);
    rightLabel.setBounds (getWidth() * 3 / 4, getHeight() - l, getWidth() / 4, l);
    auto font = getEmbeddedFont();
    font.setHeight (juce::jmax (0.1f, 0.3f * (float) l));
    leftLabel.setFont (font);
    rightLabel.setFont (font);
    // The wing bounds depend on the width, so they are recomputed here.
    layOutWings();
}
