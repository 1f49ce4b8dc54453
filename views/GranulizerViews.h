// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <vector>

/** One grain of a granular engine as the display draws it. */
struct GrainDisplay
{
    float distance = 0.0f;
    float length = 0.0f;
    float horizontal = 0.0f;
    int colourIndex = 0;
    float vertical = 0.5f;
    float width = 1.0f;
    float progress = 0.0f;
    bool reversed = false;
    float fade = 0.0f;
    float spare = 0.0f;
};

namespace GranulizerPerspective
{
/** A point (x, y) at depth d on a view of that size; a depth of 0 or a NaN coordinate
    gives (-1, -1). */
juce::Point<float> project (float x, float y, float depth, float width, float height) noexcept;
/** The fade factor of a grain over its life (cosine ramps in and out). */
float fadeFactor (const GrainDisplay& grain) noexcept;
} // namespace GranulizerPerspective

/** The granulizer's static floor: lines converging to a horizon, and cross lines. */
class GranulizerViewBackground : public juce::Component
{
public:
    GranulizerViewBackground();
    void paint (juce::Graphics& g) override;
    void resized() override;

    static juce::Colour floorColour();

private:
    juce::Path path;
};

/** Every grain as a short stroke in the floor's perspective, coloured by its source and
    faded by its distance and its life; repaints at the container's frame rate. */
class GrainsComponent : public juce::AnimatedAppComponent
{
public:
    GrainsComponent();
    void update() override {}
    void paint (juce::Graphics& g) override;

    std::vector<GrainDisplay> grains;
    std::vector<juce::Colour> colours { juce::Colour (0xffff6759), juce::Colour (0xff54bd61), juce::Colour (0xffffcc00),
                                        juce::Colour (0xff00b8f8) };
};
