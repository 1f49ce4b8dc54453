// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Page.h"

#include "editor/Section.h"

#include <algorithm>
#include <map>

// For example, row 0 holding placements of width and height weights (1, 1) and (2, 0.5), and row 1
// holding (2, 1), gives widestRow 3 and totalHeight 0.5 + 1 = 1.5.
Page::Page (std::vector<PagePlacement> placements_, std::string name_)
    : placements (std::move (placements_)), name (std::move (name_))
{
    // Row weights in order of first appearance: a row is as wide as its placements
    // together and as tall as its lightest placement.
    std::vector<int> rowOrder;
    std::map<int, float> widthOfRow, heightOfRow;
    for (const auto& placement : placements)
    {
        if (placement.section != nullptr)
            addAndMakeVisible (placement.section);

        // The first placement of a row seeds its height, so the minimum is taken among real
        // weights and not against zero.
        if (widthOfRow.find (placement.row) == widthOfRow.end())
        {
            rowOrder.push_back (placement.row);
            widthOfRow[placement.row] = 0.0f;
            heightOfRow[placement.row] = placement.heightWeight;
        }
        widthOfRow[placement.row] += placement.widthWeight;
        heightOfRow[placement.row] = std::min (heightOfRow[placement.row], placement.heightWeight);
    }

    for (auto row : rowOrder)
    {
        widestRow = std::max (widestRow, widthOfRow[row]);
        totalHeight += heightOfRow[row];
    }
}

void Page::resized()
{
    // Nothing is laid out without positive weights, which also keeps the divisions below away from
    // zero.
    if (widestRow <= 0.0f || totalHeight <= 0.0f)
        return;

    const float W = (float) getWidth();
    const float H = (float) getHeight();
    float x = 0.0f, y = 0.0f;
    int currentRow = placements.empty() ? 0 : placements.front().row;
    std::vector<float> starts, bottoms;
    starts.reserve (placements.size());
    bottoms.reserve (placements.size());

    for (const auto& placement : placements)
    {
        // A new row starts below the previous row's placement at continueFrom, clamped to that
        // row's range: its x and its bottom become the new start, and the lists then hold only the
        // new row.
        if (placement.row != currentRow)
        {
            const auto k = (size_t) juce::jlimit (0, std::max (0, (int) starts.size() - 1), placement.continueFrom);
            x = starts.empty() ? 0.0f : starts[k];
            y = bottoms.empty() ? 0.0f : bottoms[k];
            starts.clear();
            bottoms.clear();
            currentRow = placement.row;
        }

        // Sizes are shares of the page: with W 900 and widestRow 3, a width weight of 2 takes 600
        // px.
        const float h = H * placement.heightWeight / totalHeight;
        const float w = W * placement.widthWeight / widestRow;
        if (placement.section != nullptr)
            placement.section->setBounds ((int) x, (int) y, (int) w, (int) h);
        starts.push_back (x);
        bottoms.push_back (y + h);
        x += w;
    }
}
