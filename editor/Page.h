// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/PluginDesign.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

/** One page of the editor: sections side by side in rows, sized by their width and height
    weights. Message thread only. */
class Page : public juce::Component
{
public:
    Page (std::vector<PagePlacement> placements, std::string name);

    void resized() override;

    const std::vector<PagePlacement> placements;
    const std::string name;
    /** The largest sum of width weights over the placements of one row. */
    float widestRow = 0.0f;
    /** The sum of the rows' height weights (a row weighs as its lightest placement). */
    float totalHeight = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page)
};
