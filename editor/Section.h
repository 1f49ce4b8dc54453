// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/PluginDesign.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class UIContainer;

/** A titled, coloured group of containers on a page: its title across the top, an
    optional on/off switch at the left end of the title bar and an LED at the right end,
    a faint wash of its colour behind everything, and its containers in weighted columns
    of cells below the title.

    A section with a switch owns the enable rule that dims its containers while the switch
    is off; the editor applies it with the design's rules. The containers belong to the
    editor; the section only places and colours them. Message thread only. */
class Section : public juce::Component
{
public:
    Section (std::vector<SectionColumn> columns, std::string name, juce::Colour colour, int switchIndex,
             int ledIndex, bool hidesTitle, bool drawsFrame, bool switchDimsSection);
    ~Section() override;

    /** The indices whose containers the section takes: the title switch (when it sits in
        the title bar), the LED, then every cell followed by its stacked alternatives. */
    std::vector<int> getParameterIndices() const;

    /** Takes one container: as the title-bar switch, the LED, or a cell's control. */
    void addContainer (int parameterIndex, UIContainer* container);

    /** Gives every container the section's colour and hides the stacked alternatives (the
        visibility switches show the right one). */
    void applyColour();

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::Colour colour;
    std::unique_ptr<EnableRule> switchRule;
    std::string name;
    const std::vector<SectionColumn> columns;
    juce::Label titleLabel;
    juce::Rectangle<int> contentArea;
    float titleHeight = 0.0f;
    std::map<int, UIContainer*> containers;
    const bool hidesTitle;
    const bool drawsFrame;
    const bool switchDimsSection;
    const int switchIndex;
    const int ledIndex;
    UIContainer* switchContainer = nullptr;
    bool switchInTitle = false;
    UIContainer* ledContainer = nullptr;

private:
    void layoutTitle();
    void layoutCells();
    UIContainer* containerFor (int parameterIndex) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Section)
};
