// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/CurveSequencerGrid.h"

#include "views/LayoutMetrics.h"

#include <cmath>

// Draws the sequencer's value grid, step separators and footer line, and turns mouse actions into
// edits of the steps listed in steps. Grid lines go through displayPosition and lineY, so scale
// and displayCentre move the lines, their labels and the snap targets together. A press begins an
// undo step and the gesture, and records whether it landed in the footer and on which step;
// mouseDrag and mouseUp act only while that gesture is active, and mouseUp ends it. Labels are a
// pool that only grows, and they are laid out again whenever the lines, scale, centre or size
// change.
CurveSequencerGrid::CurveSequencerGrid() : labelFont (getDefaultFont())
{
    // These lines take the default weight of 0.4, so sameWeight comes out true and paint strokes
    // them as one path at alpha 0.32.
    setGridLines ({ { 1.0f, "1" }, { 0.75f, "3/4" }, { 0.6666667f, "2/3" }, { 0.5f, "1/2" }, { 0.33333334f, "1/3" }, { 0.25f, "1/4" }, { 0.0f, "0" } });
}

CurveSequencerGrid::~CurveSequencerGrid() = default;

void CurveSequencerGrid::setGridLines (const std::vector<GridLine>& lines)
{
    gridLines = lines;
    // Labels left over from a longer earlier list are emptied here, and layoutLabels then hides
    // them.
    for (auto& label : labels)
        label->setText ({}, juce::dontSendNotification);

    while (labels.size() < gridLines.size())
    {
        auto label = std::make_unique<juce::Label>();
        label->setFont (labelFont);
        label->setJustificationType (juce::Justification::centredRight);
        // The labels let clicks through, so every press on them reaches this component.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
        labels.push_back (std::move (label));
    }

    // This is true when every line has the first line's weight, and also when there are no lines.
    sameWeight = true;
    for (const auto& line : gridLines)
        sameWeight = sameWeight && line.weight == gridLines.front().weight;

    for (size_t i = 0; i < gridLines.size(); ++i)
        labels[i]->setText (gridLines[i].label, juce::dontSendNotification);

    layoutLabels();
    repaint();
}

int CurveSequencerGrid::stepIndexAt (float x) const noexcept
{
    // Both values are held at 1 or more so the division cannot be by zero. With a width of 320 and
    // 16 steps, x = 100 gives floor(5.0) = 5, while x = -3 or x = 400 is clamped to step 0 or step
    // 15.
    const auto n = juce::jmax (1, stepCount);
    const auto width = juce::jmax (1, getWidth());
    return juce::jlimit (0, n - 1, (int) std::floor (x / (float) width * (float) n));
}

float CurveSequencerGrid::displayPosition (float lineValue) const noexcept
{
    const auto s = juce::jmax (0.01f, scale);
    // With centre 1 and scale 0.5, the line at 0.75 is shown at (0.75 - 1) / 0.5 + 1 = 0.5. The
    // scale has a floor of 0.01.
    return (lineValue - displayCentre) / s + displayCentre;
}

float CurveSequencerGrid::dragValue (float u) const noexcept
{
    u = juce::jlimit (0.0f, 1.0f, u);
    if (! snapToGrid)
        return u;

    // The nearest line wins; on a tie the earlier line stays; with no lines, the top.
    auto best = 1.0f;
    // The result is the line's displayed position, which equals its value only at scale 1. With
    // lines at 1, 0.75 and 0.5 at scale 1, u = 0.6 is at distances 0.4, 0.15 and 0.1 from them, so
    // it snaps to 0.5.
    auto bestDistance = 1.0f;
    for (const auto& line : gridLines)
    {
        const auto position = displayPosition (line.value);
        const auto distance = std::abs (position - u);
        if (distance < bestDistance)
        {
            best = position;
            bestDistance = distance;
        }
    }
    return best;
}

CurveSequencerStep* CurveSequencerGrid::stepAt (int k) const noexcept
{
    // Returns null outside the list, including steps the stepCount shows but the list lacks.
    return k >= 0 && k < (int) steps.size() ? steps[(size_t) k] : nullptr;
}

void CurveSequencerGrid::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || gesture.isActive())
        return;

    beginUndoStep (state);
    gesture.begin (*this);
    const auto c = curveAreaHeight();
    pressPoint = e.getPosition();
    // The press is in the footer when it is below the curve area, or when the curve area has no
    // height. With a height of 100 and stepScale 0.88, c is 88, so a press at y = 90 counts as a
    // footer press.
    pressInFooter = c <= 0.0f || (c - e.position.y) / c < 0.0f;
    pressedStep = stepIndexAt (e.position.x);
    // Running the drag at once means a plain click in the curve area also sets the pressed step's
    // value.
    mouseDrag (e);
}

void CurveSequencerGrid::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || ! gesture.isActive())
        return;

    const auto k = stepIndexAt (e.position.x);
    auto* step = stepAt (k);
    if (step == nullptr)
        return;

    if (pressInFooter)
    {
        // The pressed step itself is left alone here; its shape changes only on release.
        if (k != pressedStep)
            if (auto* source = stepAt (pressedStep))
                step->setCurveFromUser (source->curve);
        return;
    }

    const auto c = curveAreaHeight();
    // In this branch the press found c positive, so the division is defined. Dragging above the
    // top gives u > 1, which dragValue clamps.
    step->setValueFromUser (dragValue ((c - e.position.y) / c));
}

void CurveSequencerGrid::mouseUp (const juce::MouseEvent& e)
{
    if (! gesture.isActive())
        return;

    const auto k = stepIndexAt (e.position.x);
    // A release over the step pressed in the footer cycles its shape through 0 to 4, so shape 4
    // goes back to 0.
    if (pressInFooter && k == pressedStep)
        if (auto* step = stepAt (k))
            step->setCurveFromUser ((step->curve + 1) % 5);

    pressInFooter = false;
    gesture.end (*this);
}

void CurveSequencerGrid::resized()
{
    // The fonts are updated first because layoutLabels sizes each label from its font height.
    updateLabelFonts();
    layoutLabels();
}

void CurveSequencerGrid::setScale (float newScale)
{
    scale = newScale;
    layoutLabels();
    repaint();
}

void CurveSequencerGrid::setDisplayCentre (float newCentre)
{
    displayCentre = newCentre;
    layoutLabels();
    repaint();
}

float CurveSequencerGrid::lineY (float lineValue) const noexcept
{
    const auto c = curveAreaHeight();
    const auto s = juce::jmax (0.01f, scale);
    // With c = 88, scale 1 and centre 1, value 1 sits at y = 0 and value 0 at y = 88. At scale
    // 0.5, value 0.75 lands at 0.25 * 88 / 0.5 = 44, the same height as its display position of
    // 0.5.
    return (displayCentre - lineValue) * c / s + (1.0f - displayCentre) * c;
}

void CurveSequencerGrid::layoutLabels()
{
    // A line shown below the curve area has no label.
    const auto c = curveAreaHeight();
    for (size_t i = 0; i < labels.size(); ++i)
    {
        auto& label = *labels[i];
        // Labels past the end of the line list stay hidden.
        if (i >= gridLines.size())
        {
            label.setVisible (false);
            continue;
        }

        const auto& line = gridLines[i];
        const auto y = lineY (line.value);
        // An empty label draws nothing, yet each one spans the grid and would be painted
        // under every repaint of a step's play head.
        label.setVisible (y <= c && line.label.isNotEmpty());
        const auto f = label.getFont().getHeight();
        // Each box is two font heights tall and centred vertically. A label above its line starts
        // 1.5 heights higher, so its text centres half a height above the line; a label below
        // starts at the line itself.
        label.setBounds (0, (int) (line.labelBelow ? y : y - 1.5f * f), getWidth(), (int) (2.0f * f));
    }
}

void CurveSequencerGrid::updateLabelFonts()
{
    labelFont = getDefaultFont (this);
    // The font height is 6% of the component height, so a height of 200 gives 12.
    labelFont.setHeight (juce::jlimit (0.1f, 10000.0f, 0.06f * (float) getHeight()));
    for (auto& label : labels)
        if (label->getFont() != labelFont)
            label->setFont (labelFont);
}

void CurveSequencerGrid::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto c = curveAreaHeight();
    const auto t = getLineThickness (this);
    const auto dimmedAlpha = 26.0f / 255.0f;

    juce::Path shared;
    for (const auto& line : gridLines)
    {
        const auto y = lineY (line.value);
        // A line below the curve area is not drawn, which is the same rule that hides its label.
        if (y > c)
            continue;

        if (sameWeight)
        {
            shared.startNewSubPath (0.0f, y);
            shared.lineTo (W, y);
        }
        else
        {
            g.setColour (juce::Colours::white.withAlpha (dimmed ? dimmedAlpha : juce::jlimit (0.0f, 1.0f, line.weight * 0.8f)));
            g.drawLine (0.0f, y, W, y, 0.5f);
        }
    }

    // With uniform weights all the lines are drawn in one stroke, in one colour.
    if (sameWeight && ! gridLines.empty())
    {
        g.setColour (juce::Colours::white.withAlpha (dimmed ? dimmedAlpha : juce::jlimit (0.0f, 1.0f, gridLines.front().weight * 0.8f)));
        g.strokePath (shared, juce::PathStrokeType (0.5f));
    }

    g.setColour (juce::Colours::white.withAlpha (dimmed ? 102.0f / 255.0f : 1.0f));
    const auto n = juce::jmax (1, stepCount);
    for (int i = 0; i < n; ++i)
    {
        // The separators start at the left edge; the right edge comes from the outline that
        // drawRect draws.
        const auto x = (float) i * W / (float) n;
        g.drawLine (x, 0.0f, x, H, t / 2.0f);
    }
    g.drawLine (0.0f, c, W, c, t / 2.0f);
    g.drawRect (getLocalBounds().toFloat(), t / 2.0f);
}
