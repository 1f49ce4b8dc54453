// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/PhaserViewContainer.h"

#include "core/math/MathHelpers.h"
#include "views/LayoutMetrics.h"
#include "views/UIView.h"

#include <cmath>

PhaserViewContainer::PhaserViewContainer (ParameterBase* main, ParameterBase* frequency, std::string caption)
    : UIContainer (main, std::move (caption)), frequencyParameter (frequency)
{
}

void PhaserViewContainer::attachToState (juce::AudioProcessorValueTreeState& newState)
{
    state = &newState;
    // Without a frequency parameter the host parameter stays null, and dragging does nothing.
    if (frequencyParameter != nullptr)
        frequencyHostParameter = newState.getParameter (juce::String (frequencyParameter->id));
}

float PhaserViewContainer::proportionOfFrequency (float hz) noexcept
{
    // Hertz becomes a note number with 440 Hz at 69, 12 per octave, so 880 Hz gives 81; that note
    // is then placed linearly between lowestNote and highestNote.
    const auto note = 12.0f * std::log2 (hz / 440.0f) + 69.0f;
    return (note - (float) lowestNote) / (float) (highestNote - lowestNote);
}

juce::Path PhaserViewContainer::notchBars (float w, float h) const
{
    juce::Path bars;
    if (! notchNotes || ! notchDepths || notchCount <= 0)
        return bars;
    // Each of the two rows takes the top or bottom half, with the half height truncated to whole
    // pixels.
    const auto half = (float) ((int) h / 2);
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < notchCount; ++k)
        {
            // The offsets lie evenly in the open interval -1 to 1 and atanh spreads the outer ones
            // further: for four notches they are -0.75, -0.25, 0.25 and 0.75.
            const auto s = notchCount == 1 ? 0.0f
                                           : std::atanh (((float) k - (float) (notchCount - 1) * 0.5f) * 2.0f / (float) notchCount);
            // A greater depth gives a larger spread, which pulls the bars closer to the row's
            // note.
            const auto spread = std::pow (10.0f, ((*notchDepths)[(size_t) i] - 24.0f) * 0.05f * 0.8f);
            const auto p = ((*notchNotes)[(size_t) i] - s * 1.3f / spread - (float) lowestNote) / (float) (highestNote - lowestNote);
            // Bars off either edge, and NaN positions, are skipped.
            if (! (p >= 0.0f && p <= 1.0f))
                continue;
            // The bar width scales with the view's width.
            const auto hw = barWidth * 0.5f * w * 0.0022f;
            bars.addRectangle (p * w - hw, (float) i * half, 2.0f * hw, half);
        }
    return bars;
}

void PhaserViewContainer::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto t = getLineThickness (this);
    // The outline is cached and rebuilt only after resized clears it.
    if (outline.isEmpty())
    {
        outline.startNewSubPath (1.0f, 1.0f);
        outline.lineTo (1.0f, (float) (h - 1));
        // The bottom edge curves up toward two thirds of the height, and the top edge curves down
        // toward one third.
        outline.quadraticTo ((float) (w / 2), (float) (2 * h / 3), (float) (w - 1), (float) (h - 1));
        outline.lineTo ((float) (w - 1), 1.0f);
        outline.quadraticTo ((float) (w / 2), (float) (h / 3), 1.0f, 1.0f);
        outline.closeSubPath();
    }
    // Everything drawn after this stays inside the outline.
    g.reduceClipRegion (outline);

    const juce::Colour white (0xffffffff);
    juce::Path minor, major;
    auto lines = [w, h] (juce::Path& p, const std::vector<int>& frequencies) {
        for (auto f : frequencies)
        {
            // Grid lines outside the note range are pinned to the left or right edge.
            const auto x = (float) w * juce::jlimit (0.0f, 1.0f, proportionOfFrequency ((float) f));
            p.addLineSegment ({ x, 0.0f, x, (float) h }, 0.0f);
        }
    };
    lines (minor, minorFrequencies);
    lines (major, majorFrequencies);
    const juce::PathStrokeType grid (t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    // Minor lines are drawn fainter than major ones.
    g.setColour (white.withAlpha ((juce::uint8) 26));
    g.strokePath (minor, grid);
    g.setColour (white.withAlpha ((juce::uint8) 102));
    g.strokePath (major, grid);
    juce::Path centre;
    centre.addLineSegment ({ 0.0f, (float) (h / 2), (float) w, (float) (h / 2) }, 0.0f);
    g.setColour (white.withAlpha ((juce::uint8) 26));
    g.strokePath (centre, juce::PathStrokeType (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto bars = notchBars ((float) w, (float) h);
    if (! bars.isEmpty())
    {
        // gradientAlpha is clamped to the byte range, so values outside 0 to 1 cannot wrap.
        const auto alpha = (juce::uint8) juce::jlimit (0, 255, (int) std::lround (gradientAlpha * 255.0f));
        juce::ColourGradient gradient (juce::Colour (0xff977be4).withAlpha (alpha), 0.0f, 0.0f,
                                       juce::Colour (0xffff6759).withAlpha (alpha), (float) w, 0.0f, false);
        const juce::uint32 stops[] = { 0xff00b8f8, 0xff54bd61, 0xffffcc00, 0xffffa600 };
        // The four extra colours sit at evenly spaced positions between the gradient's two ends.
        for (int i = 0; i < 4; ++i)
            gradient.addColour (0.2 * (i + 1), juce::Colour (stops[i]).withAlpha (alpha));
        g.setGradientFill (gradient);
        g.fillPath (bars);
    }

    g.setColour (white);
    // The outline is drawn last, over the grid and bars, at three times the line thickness.
    g.strokePath (outline, juce::PathStrokeType (3.0f * t));
}

void PhaserViewContainer::resized()
{
    UIContainer::resized();
    // Dropping the path makes the next paint rebuild it at the new size.
    outline.clear();
}

void PhaserViewContainer::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    // Each drag is its own undo step.
    if (state != nullptr && state->undoManager != nullptr)
        state->undoManager->beginNewTransaction();
    dragStart = e.getPosition();
    const auto f = frequencyHostParameter != nullptr ? frequencyHostParameter->convertFrom0to1 (frequencyHostParameter->getValue()) : 0.0f;
    // The drag works in notes, so equal distances move the frequency by equal intervals.
    dragStartNote = DorvikDSP::ftom (f);
    dragging = true;
    if (frequencyHostParameter != nullptr)
        frequencyHostParameter->beginChangeGesture();
    // The host gesture and the view gesture both begin here, and mouseUp ends both.
    gesture.begin (*this);
}

void PhaserViewContainer::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || ! dragging || getWidth() <= 0 || frequencyHostParameter == nullptr)
        return;
    // The full width spans 127 notes: dragging a quarter of the width to the right adds 31.75 to
    // the starting note.
    const auto note = dragStartNote + (float) (e.x - dragStart.x) / (float) getWidth() * 127.0f;
    assignPlainValue (frequencyHostParameter, DorvikDSP::mtof (note));
}

void PhaserViewContainer::mouseUp (const juce::MouseEvent&)
{
    // A press that started no drag, such as a right-click, ends no gesture.
    if (! dragging)
        return;
    dragging = false;
    if (frequencyHostParameter != nullptr)
        frequencyHostParameter->endChangeGesture();
    gesture.end (*this);
}
