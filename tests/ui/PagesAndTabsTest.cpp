// SPDX-License-Identifier: GPL-3.0-or-later
// Fences layout faults of pages, sections and page tabs: sections or cells that drift,
// overlap or leave gaps, a section switch that dims the wrong controls, and tabs that
// report the wrong page.
#include "../support/UiHarness.h"

#include "containers/UIContainer.h"
#include "editor/Page.h"
#include "editor/PageSelector.h"
#include "editor/Section.h"

#include <gtest/gtest.h>

namespace
{
/** A plain container that takes any place it is given. */
struct Cell : public UIContainer
{
    Cell() : UIContainer ("cell") {}
    // The empty attach lets a cell sit in a section without any parameter state.
    void attachToState (juce::AudioProcessorValueTreeState&) override {}
};

// Builds a section with one column holding one cell, so its content has no bearing on where a page
// places it.
std::unique_ptr<Section> emptySection (float)
{
    return std::make_unique<Section> (std::vector<SectionColumn> { SectionColumn ({ SectionCell (0, {}, 1, 0, 1) }, 1) },
                                      "s", juce::Colours::red, -1, -1, true, false, false);
}

// Keeps each pageSelected index in the order the selector reports them.
struct Recorder : public PageSelectorDelegate
{
    void pageSelected (int index) override { reports.push_back (index); }
    std::vector<int> reports;
};
} // namespace

TEST (PagesAndTabs, APageSplitsItsWidthByWeightAndRowsContinueBelowTheirPlacement)
{
    std::vector<std::unique_ptr<Section>> sections;
    std::vector<PagePlacement> placements;
    // The weights sum to 14, so one unit is 1500 / 14 ≈ 107.14 px. Each expected width is weight ×
    // unit rounded down (4.5 × 107.14 ≈ 482.1 → 482). Each x is the running weight rounded down
    // (8.5 × 107.14 ≈ 910.7 → 910).
    for (float w : { 1.0f, 3.5f, 4.0f, 4.5f, 1.0f })
    {
        sections.push_back (emptySection (w));
        placements.emplace_back (sections.back().get(), w, 0, 1.0f, 0);
    }
    Page page (placements, "P");
    page.setBounds (0, 0, 1500, 400);
    const int expectedX[] = { 0, 107, 482, 910, 1392 };
    const int expectedW[] = { 107, 375, 428, 482, 107 };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (sections[i]->getX(), expectedX[i]) << i;
        EXPECT_EQ (sections[i]->getWidth(), expectedW[i]) << i;
        EXPECT_EQ (sections[i]->getHeight(), 400) << i;
    }

    std::vector<std::unique_ptr<Section>> abc;
    for (int i = 0; i < 3; ++i)
        abc.push_back (emptySection (1));
    // The first placement is two units tall and takes the left column. The other two share the
    // right column, one above the other. That gives a widest row of 2 and a total height of 2.
    Page rows ({ PagePlacement (abc[0].get(), 1, 0, 2, 0), PagePlacement (abc[1].get(), 1, 0, 1, 0),
                 PagePlacement (abc[2].get(), 1, 1, 1, 1) },
               "R");
    EXPECT_EQ (rows.widestRow, 2.0f);
    EXPECT_EQ (rows.totalHeight, 2.0f);
    // 1000 px over a widest row of 2 gives 500 px per unit of width. 600 px over a height of 2
    // gives 300 px per unit of height, as the three expected rectangles show.
    rows.setBounds (0, 0, 1000, 600);
    EXPECT_EQ (abc[0]->getBounds(), juce::Rectangle<int> (0, 0, 500, 600));
    EXPECT_EQ (abc[1]->getBounds(), juce::Rectangle<int> (500, 0, 500, 300));
    EXPECT_EQ (abc[2]->getBounds(), juce::Rectangle<int> (500, 300, 500, 300));
}

TEST (PagesAndTabs, SectionCellsFillTheContentBelowTheTitle)
{
    // Two columns; the first cell spans both, the short column leaves room at the bottom.
    Section section ({ SectionColumn ({ SectionCell (1, {}, 1, 0, 2), SectionCell (2, { 3 }, 1, 0, 1) }, 1),
                       SectionColumn ({ SectionCell (4, {}, 1, 1, 1) }, 1) },
                     "two columns", juce::Colours::green, 9, -1, false, true, true);
    // The section sits inside a metrics host, which supplies the metrics its title and cells are
    // sized from.
    LayoutMetricsHost host;
    host.setSize (400, 300);
    host.addAndMakeVisible (section);
    Cell a, b, c, d, power;
    // Container 9 is the section's switch. It goes into the title rather than a cell and does not
    // show its own title.
    section.addContainer (9, &power);
    section.addContainer (1, &a);
    section.addContainer (2, &b);
    section.addContainer (3, &c);
    section.addContainer (4, &d);
    // applyColour passes the section's green to every added container, stacked ones included, as
    // checked below.
    section.applyColour();
    section.setBounds (0, 0, 400, 300);

    EXPECT_EQ (section.titleLabel.getText(), "TWO COLUMNS");
    EXPECT_TRUE (section.switchInTitle);
    EXPECT_EQ (section.switchContainer, &power);
    EXPECT_FALSE (power.showsTitle);

    // The spanning cell starts right under the title strip and covers the full content width, give
    // or take a pixel.
    const auto area = section.contentArea;
    const int t = (int) section.titleHeight;
    EXPECT_GT (t, 0);
    EXPECT_EQ (a.getX(), area.getX());
    EXPECT_EQ (a.getY(), area.getY() + t);
    EXPECT_NEAR (a.getWidth(), area.getWidth() + 1, 1);
    EXPECT_EQ (b.getBounds(), c.getBounds()) << "a stacked control takes its cell's place";
    EXPECT_FALSE (c.isVisible()) << "until a switch shows it";
    EXPECT_EQ (d.getY(), b.getY()) << "space before lines up the second column";
    EXPECT_NEAR (d.getX(), area.getX() + area.getWidth() / 2, 1);
    EXPECT_NEAR (b.getBottom(), area.getBottom(), 2);
    EXPECT_EQ (a.accentColour, juce::Colours::green);
    EXPECT_EQ (c.accentColour, juce::Colours::green);

    // The switch's rule dims every cell control (stacked ones too), not the switch itself.
    ASSERT_NE (section.switchRule, nullptr);
    // The rule's targets are the cell controls 1 to 4, without the switch 9. The parameter list
    // puts the switch first.
    EXPECT_EQ (section.switchRule->targets, (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ (section.getParameterIndices(), (std::vector<int> { 9, 1, 2, 3, 4 }));

    // A switch that is also a cell stays a cell, and still dims.
    Section cellSwitch ({ SectionColumn ({ SectionCell (5, {}, 1, 0, 1), SectionCell (6, {}, 1, 0, 1) }, 1) }, "c",
                        juce::Colours::blue, 5, -1, false, true, true);
    // Here switch 5 is also the first cell. It is not moved into the title, yet it is still among
    // the targets it dims.
    EXPECT_FALSE (cellSwitch.switchInTitle);
    EXPECT_EQ (cellSwitch.switchRule->targets, (std::vector<int> { 5, 6 }));
    section.removeAllChildren();
}

TEST (PagesAndTabs, TabsShareTheWidthAndReportClicksInRadioOrder)
{
    PageSelector selector;
    Recorder recorder;
    selector.pageSelectorDelegate = &recorder;
    // The 1002 px selector leaves a one-pixel border on each side. Five tabs share the remaining
    // 1000 px at 200 each and are 28 px tall inside the 30.
    selector.setBounds (0, 0, 1002, 30);
    // Page 2 starts selected, so only its tab is toggled on.
    selector.setPages ({ "A", "B", "C", "D", "E" }, 2);
    ASSERT_EQ (selector.pageButtons.size(), 5u);
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ (selector.pageButtons[(size_t) k]->getBounds(), juce::Rectangle<int> (1 + 200 * k, 1, 200, 28)) << k;
        EXPECT_EQ (selector.pageButtons[(size_t) k]->getToggleState(), k == 2) << k;
    }

    dktest::MouseSim (*selector.pageButtons[2]).click ({ 10.0f, 10.0f });
    EXPECT_EQ (recorder.reports, (std::vector<int> { 2 })) << "the selected page still reports";

    recorder.reports.clear();
    dktest::MouseSim mouse (*selector.pageButtons[4]);
    // Selecting tab 4 first reports the page whose tab turns off, then the new page, so the
    // delegate sees both.
    mouse.click ({ 10.0f, 10.0f });
    EXPECT_EQ (recorder.reports, (std::vector<int> { 2, 4 })) << "the old page, then the new one";
    EXPECT_TRUE (selector.pageButtons[4]->getToggleState());

    PageSelector outside;
    // An index past the last page leaves every tab off.
    outside.setPages ({ "A", "B" }, 7);
    EXPECT_FALSE (outside.pageButtons[0]->getToggleState());
    EXPECT_FALSE (outside.pageButtons[1]->getToggleState());
}
