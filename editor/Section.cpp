// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Section.h"

#include "containers/UIContainer.h"
#include "editor/TitleControls.h"
#include "views/LabelFont.h"
#include "views/LayoutMetrics.h"

#include <algorithm>
#include <cctype>

Section::Section (std::vector<SectionColumn> columns_, std::string name_, juce::Colour colour_, int switchIndex_,
                  int ledIndex_, bool hidesTitle_, bool drawsFrame_, bool switchDimsSection_)
    : colour (colour_),
      name (std::move (name_)),
      columns (std::move (columns_)),
      hidesTitle (hidesTitle_),
      drawsFrame (drawsFrame_),
      switchDimsSection (switchDimsSection_),
      switchIndex (switchIndex_),
      ledIndex (ledIndex_)
{
    // A negative switchIndex means the section has no switch, no switch rule and no title-bar
    // switch.
    if (switchIndex >= 0)
    {
        std::vector<int> targets;
        bool switchIsACell = false;
        for (const auto& column : columns)
        {
            for (const auto& cell : column.cells)
            {
                // If the switch is also one of the cells, it stays a cell control; only a switch
                // that is not a cell goes in the title bar.
                switchIsACell = switchIsACell || cell.parameterIndex == switchIndex;
                // Targets are collected only when switchDimsSection is set; otherwise the rule is
                // built with no targets.
                if (switchDimsSection)
                {
                    targets.push_back (cell.parameterIndex);
                    targets.insert (targets.end(), cell.stackedParameters.begin(), cell.stackedParameters.end());
                }
            }
        }
        switchInTitle = ! switchIsACell;
        // Holds while the switch is non-zero: an off switch dims the whole section.
        switchRule = std::make_unique<EnableRule> (std::vector<ParameterCondition> { ParameterCondition (switchIndex, {}) },
                                                   std::move (targets));
    }

    if (! hidesTitle)
    {
        // The name is upper-cased in place byte by byte, so the stored name member itself changes,
        // not only the label text.
        for (auto& c : name)
            c = (char) std::toupper ((unsigned char) c);
        titleLabel.setText (juce::String::fromUTF8 (name.c_str()), juce::dontSendNotification);
        titleLabel.setJustificationType (juce::Justification::centred);
        titleLabel.setColour (juce::Label::textColourId, colour);
        titleLabel.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (titleLabel);
    }
}

Section::~Section() = default;

// A title-bar switch comes first, then the LED, then each cell's index followed by its stacked
// indices, in column order.
std::vector<int> Section::getParameterIndices() const
{
    std::vector<int> indices;
    if (switchInTitle)
        indices.push_back (switchIndex);
    if (ledIndex >= 0)
        indices.push_back (ledIndex);
    for (const auto& column : columns)
    {
        for (const auto& cell : column.cells)
        {
            indices.push_back (cell.parameterIndex);
            indices.insert (indices.end(), cell.stackedParameters.begin(), cell.stackedParameters.end());
        }
    }
    return indices;
}

void Section::addContainer (int parameterIndex, UIContainer* container)
{
    if (container == nullptr)
        return;

    addAndMakeVisible (container);

    // The switch is checked before the LED. When the switch is a cell, its container falls through
    // to the later branches like any other control.
    if (parameterIndex == switchIndex && switchInTitle)
    {
        switchContainer = container;
        makeTitleBarSwitch (*container);
    }
    else if (parameterIndex == ledIndex)
    {
        ledContainer = container;
        makeTitleBarLed (*container);
    }
    else
    {
        // A second container for the same index replaces the first in the map, but both stay child
        // components.
        containers[parameterIndex] = container;
    }
}

UIContainer* Section::containerFor (int parameterIndex) const
{
    const auto it = containers.find (parameterIndex);
    return it != containers.end() ? it->second : nullptr;
}

void Section::applyColour()
{
    if (switchContainer != nullptr)
        switchContainer->setAccentColour (colour);
    if (ledContainer != nullptr)
        ledContainer->setAccentColour (colour);

    for (const auto& column : columns)
    {
        for (const auto& cell : column.cells)
        {
            if (auto* c = containerFor (cell.parameterIndex))
                c->setAccentColour (colour);
            // Stacked alternatives share one cell's bounds; hiding them here leaves only the
            // cell's main control showing until something else changes visibility.
            for (auto stacked : cell.stackedParameters)
            {
                if (auto* c = containerFor (stacked))
                {
                    c->setAccentColour (colour);
                    c->setVisible (false);
                }
            }
        }
    }
}

void Section::paint (juce::Graphics& g)
{
    if (! drawsFrame)
        return;

    // The fill is inset by one pixel on each side: a 100×50 section fills (1, 1, 98, 48), with the
    // gradient running from a stronger tint at the top to a faint one at the bottom.
    const float w = (float) std::max (0, getWidth() - 2);
    const float h = (float) std::max (0, getHeight() - 2);
    g.setGradientFill (juce::ColourGradient (colour.withAlpha ((juce::uint8) 0x36), 0.0f, 1.0f,
                                             colour.withAlpha ((juce::uint8) 0x03), 0.0f, h, false));
    g.fillRect (1.0f, 1.0f, w, h);
}

void Section::resized()
{
    const auto& metrics = findLayoutMetrics (this);
    // The margin is at least one pixel. For padWidth 4 at scale 1.5, v is 6, and a 200×100 section
    // gets contentArea (12, 6, 176, 88); the side margins are twice the top and bottom ones.
    const float v = std::max (1.0f, metrics.padWidth * metrics.drawingScale());
    const int m = (int) v;
    const int mx = (int) (2.0f * v);
    contentArea = { mx, m, std::max (0, getWidth() - 2 * mx), std::max (0, getHeight() - 2 * m) };

    // The title goes first because layoutCells subtracts titleHeight from the content height.
    layoutTitle();
    layoutCells();
}

void Section::layoutTitle()
{
    if (hidesTitle)
    {
        // With no title, cells start at the top of contentArea.
        titleHeight = 0.0f;
        return;
    }

    auto font = getDefaultFont (this);
    // A default height of 12 gives a 18-pixel font, so titleHeight is 19.8 and t is 19; the clamp
    // keeps the height positive.
    font.setHeight (juce::jlimit (0.1f, 10000.0f, 1.5f * font.getHeight()));
    setLabelFontIfChanged (titleLabel, font);
    titleHeight = 1.1f * font.getHeight();
    const int t = (int) titleHeight;
    titleLabel.setBounds (contentArea.getX(), contentArea.getY(), contentArea.getWidth(), t);

    // The switch sits at x 0, the section's own left edge rather than contentArea's, and the LED
    // sits flush with the right edge; both are squares the height of the title.
    if (switchContainer != nullptr)
        switchContainer->setBounds (0, contentArea.getY(), t, t);
    if (ledContainer != nullptr)
        ledContainer->setBounds ((int) ((float) getWidth() - titleHeight), contentArea.getY(), t, t);
}

void Section::layoutCells()
{
    // The column with the largest sum of heights and gaps sets the row unit, so shorter columns
    // leave empty space at their bottom.
    float tallest = 0.0f;
    float widthSum = 0.0f;
    for (const auto& column : columns)
    {
        float total = 0.0f;
        for (const auto& cell : column.cells)
            total += cell.heightWeight + cell.spaceBefore;
        tallest = std::max (tallest, total);
        widthSum += column.widthWeight;
    }
    // If there are no cells or all weights are zero, the layout stops and the containers keep
    // their previous bounds.
    if (tallest <= 0.0f || widthSum <= 0.0f)
        return;

    const float ax = (float) contentArea.getX();
    const float ay = (float) contentArea.getY();
    // With column weights 1 and 2 and a content width of 300, columnUnit is 100, so the second
    // column starts 100 pixels in and is 200 wide.
    const float columnUnit = (float) contentArea.getWidth() / widthSum;
    // For a content height of 88 with a 19.8 title and a tallest column of 4, each unit of height
    // is 17.05 pixels.
    const float rowUnit = ((float) contentArea.getHeight() - titleHeight) / tallest;

    float offset = 0.0f;
    for (const auto& column : columns)
    {
        float y = 0.0f;
        for (const auto& cell : column.cells)
        {
            y += cell.spaceBefore;
            // One extra pixel each way closes the gaps that truncation leaves between cells.
            const juce::Rectangle<int> bounds ((int) (ax + offset * columnUnit),
                                               (int) (y * rowUnit + ay + titleHeight),
                                               (int) (cell.widthFactor * column.widthWeight * columnUnit + 1.0f),
                                               (int) (cell.heightWeight * rowUnit + 1.0f));
            if (auto* c = containerFor (cell.parameterIndex))
                c->setBounds (bounds);
            for (auto stacked : cell.stackedParameters)
                if (auto* c = containerFor (stacked))
                    c->setBounds (bounds);
            y += cell.heightWeight;
        }
        offset += column.widthWeight;
    }
}
