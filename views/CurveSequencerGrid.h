// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/CurveSequencerStep.h"
#include "views/ViewGesture.h"

#include <memory>
#include <vector>

/** A horizontal line of the sequencer's value grid. */
struct GridLine
{
    float value = 0.0f; ///< in parameter units 0..1
    juce::String label;
    bool labelBelow = false; ///< the label sits under the line instead of above it
    float weight = 0.4f;     ///< the line's alpha is weight * 0.8
};

/** The layer over the sequencer's steps: draws the value grid with its labels, the step
    separators and the footer line, and takes every mouse action of the steps. A drag
    in the curve area sets the values of the steps it crosses (snapped to the grid lines
    while snapToGrid is on); a click in the footer cycles the step's shape, and a drag
    along the footer copies the pressed step's shape onto every step it crosses. Each
    press starts an undo step and one gesture that ends with the release. */
class CurveSequencerGrid : public juce::Component
{
public:
    CurveSequencerGrid();
    ~CurveSequencerGrid() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Keeps the lines, labels each and repaints. */
    void setGridLines (const std::vector<GridLine>& lines);

    /** Vertical zoom of the grid lines around the display centre; relays the labels. */
    void setScale (float newScale);
    /** The value kept at a fixed height when the scale changes; relays the labels. */
    void setDisplayCentre (float newCentre);

    /** The step under an x position, held inside the visible steps. */
    int stepIndexAt (float x) const noexcept;

    /** Where a grid line's value is shown, as a value 0..1 of the curve area. */
    float displayPosition (float lineValue) const noexcept;

    /** The value a drag to proportion u (0..1 of the curve area) sets, after snapping. */
    float dragValue (float u) const noexcept;

    const std::vector<GridLine>& getGridLines() const noexcept { return gridLines; }
    const juce::Label* getLabel (size_t i) const noexcept { return i < labels.size() ? labels[i].get() : nullptr; }

    juce::AudioProcessorValueTreeState* state = nullptr;
    float stepScale = 0.88f;
    bool snapToGrid = false;
    std::vector<CurveSequencerStep*> steps;
    float displayCentre = 1.0f;
    bool dimmed = false;
    int stepCount = 16;
    float scale = 1.0f;
    ViewGesture gesture;

private:
    float curveAreaHeight() const noexcept { return stepScale * (float) getHeight(); }
    CurveSequencerStep* stepAt (int k) const noexcept;
    void updateLabelFonts();
    void layoutLabels();
    float lineY (float lineValue) const noexcept;

    juce::Point<int> pressPoint;
    bool pressInFooter = false;
    int pressedStep = -1;
    std::vector<GridLine> gridLines;
    bool sameWeight = false;
    std::vector<std::unique_ptr<juce::Label>> labels;
    juce::Font labelFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveSequencerGrid)
};
