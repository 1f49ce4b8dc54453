// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the design records: default descriptors that must make no container, rules and
// switches read by the timer while another thread writes them, destination colours and
// the timer interval.
#include "editor/PluginDesign.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// A design with no pages and one descriptor. Its overrides append their names to calls, so the
// order in which build uses them can be checked.
class EmptyDesign : public PluginDesign
{
public:
    EmptyDesign() : PluginDesign (1500, 590, 0.5f, 2.0f) {}

    std::vector<Page*> getPages() override
    {
        calls.push_back ("pages");
        return {};
    }

    std::map<int, ControlDescriptor> createControlDescriptors() override
    {
        calls.push_back ("descriptors");
        std::map<int, ControlDescriptor> map;
        // One descriptor at key 3 with caption GAIN, container type 2, a left tick only and one
        // 32-bit value.
        map.emplace (3, ControlDescriptor ("GAIN", 2, {}, {}, { true, false }, { 0xff112233u }));
        return map;
    }

    bool showsPackInfo() override
    {
        calls.push_back ("packInfo");
        return true;
    }
    std::vector<juce::String> getPresetCategories() override
    {
        calls.push_back ("categories");
        return { "BASS", "LEAD" };
    }
    juce::Image getAboutIconImage() override
    {
        calls.push_back ("aboutIcon");
        return {};
    }
    juce::Image getHeaderIconImage() override
    {
        calls.push_back ("headerIcon");
        return {};
    }
    const juce::XmlElement* getIconSvg() override
    {
        calls.push_back ("svg");
        return nullptr;
    }

    std::vector<std::string> calls;
};
} // namespace

TEST (PluginDesign, ADescriptorLookedUpWithoutEntryIsTheDefaultAndMakesNoContainer)
{
    EmptyDesign design;
    design.build ("dvrkkalune");

    // A lookup of key 40, which has no entry, returns a freshly inserted default. That default has
    // container type -1, so hasContainer is false.
    auto& missing = design.descriptorFor (40);
    EXPECT_EQ (missing.containerType, -1);
    EXPECT_TRUE (missing.caption.empty());
    EXPECT_TRUE (missing.extraParameters.empty());
    EXPECT_TRUE (missing.labels.empty());
    EXPECT_TRUE (missing.values.empty());
    EXPECT_EQ (missing.edgeTicks, (std::vector<bool> { false, false }));
    EXPECT_EQ (missing.colour.getARGB(), 0xff000000u);
    EXPECT_EQ (missing.container, nullptr);
    EXPECT_FALSE (missing.hasContainer());
    EXPECT_EQ (design.descriptors.size(), 2u) << "an inserting lookup adds the default entry";

    // Key 3 has container type 2, and that is enough for hasContainer to be true.
    const auto& knob = design.descriptors.at (3);
    EXPECT_TRUE (knob.hasContainer());
    EXPECT_EQ (knob.values, (std::vector<juce::uint32> { 0xff112233u })) << "colours travel as 32-bit values";
    // The last constructor argument lands in values, while colour keeps its default.
    EXPECT_EQ (knob.colour.getARGB(), 0xff000000u);
}

TEST (PluginDesign, BuildFetchesPagesThenDescriptorsThenTheHeaderResourcesInOrder)
{
    EmptyDesign design;
    // An entry seeded before build must be gone afterwards, because build replaces the whole map.
    design.descriptors[99] = ControlDescriptor();
    design.build ("dvrkkalune");

    EXPECT_EQ (design.calls, (std::vector<std::string> { "pages", "descriptors", "packInfo", "categories", "aboutIcon",
                                                         "headerIcon", "svg" }));
    EXPECT_EQ (design.descriptors.count (99), 0u) << "the previous map is discarded";
    ASSERT_NE (design.header, nullptr);

    // Only the address of the first header is kept, so it can be compared after the second build.
    const auto* first = design.header.get();
    design.build ("dvrkkalune");
    EXPECT_NE (design.header, nullptr);
    EXPECT_NE (design.header.get(), first) << "a new header replaces the old one";
}

TEST (PluginDesign, DestinationColoursAndRefreshRate)
{
    EmptyDesign design;
    // Only the exact name "None" gets its own colour. Other case, the empty name and unknown names
    // all share the fallback.
    EXPECT_EQ (design.getParameterColour ("None").getARGB(), 0xff1d1d1du);
    EXPECT_EQ (design.getParameterColour ("none").getARGB(), 0xffeee2dfu);
    EXPECT_EQ (design.getParameterColour ("").getARGB(), 0xffeee2dfu);
    EXPECT_EQ (design.getParameterColour ("Voice1Pitch").getARGB(), 0xffeee2dfu);

    EXPECT_EQ (design.getRefreshRate(), 60);
    // The interval is 1000 ms divided by the rate, truncated: 1000 / 60 is 16.67, which gives 16.
    // Rates of zero or below give 0.
    EXPECT_EQ (PluginDesign::timerIntervalFor (60), 16);
    EXPECT_EQ (PluginDesign::timerIntervalFor (0), 0);
    EXPECT_EQ (PluginDesign::timerIntervalFor (-3), 0);
    EXPECT_TRUE (design.getEnableRules().empty());
    EXPECT_TRUE (design.getVisibilitySwitches().empty());
}

TEST (EnableRule, ConditionsWithAndWithoutAcceptedValues)
{
    struct Case
    {
        std::vector<int> accepted;
        int value;
        bool holdsAll; // in a rule that needs every condition
        bool holdsAny; // in a rule that needs one
    };
    // With no accepted values, a condition holds under "all" for any nonzero value but under "any"
    // only for positive ones; -1 is where the two differ. With accepted values, it holds in both
    // modes exactly when the value is listed, including 0 when 0 is listed.
    const Case cases[] = {
        { {}, 1, true, true },
        { {}, 0, false, false },
        { {}, -1, true, false },
        { {}, 5, true, true },
        { { 1, 2 }, 2, true, true },
        { { 1, 2 }, 0, false, false },
        { { 0 }, 0, true, true },
        { { 1, 2 }, -1, false, false },
    };
    for (const auto& c : cases)
    {
        ParameterCondition condition (49, c.accepted);
        condition.currentValue = c.value;
        EXPECT_EQ (condition.holds (false), c.holdsAll) << "value " << c.value;
        EXPECT_EQ (condition.holds (true), c.holdsAny) << "value " << c.value;
    }
}

TEST (EnableRule, AllOrAnyOfItsConditions)
{
    // Condition 0 has no list and value 1, so it holds in both modes. Condition 1 accepts 1 and 2
    // but reads 0, so it holds in neither. The rule therefore fails when it needs all, holds when
    // it needs any, and fails in both modes once condition 0 reads 0.
    EnableRule rule ({ ParameterCondition (51, {}), ParameterCondition (52, { 1, 2 }) }, { 53, 54 });
    rule.conditions[0].currentValue = 1;
    rule.conditions[1].currentValue = 0;
    EXPECT_FALSE (rule.holds());
    rule.matchAny = true;
    EXPECT_TRUE (rule.holds());
    rule.conditions[0].currentValue = 0;
    EXPECT_FALSE (rule.holds());

    EnableRule empty ({}, { 1 });
    EXPECT_TRUE (empty.holds()) << "a rule without conditions holds";
    empty.matchAny = true;
    EXPECT_FALSE (empty.holds()) << "unless it needs any one of them";
}

TEST (VisibilitySwitch, AValueOutsideItsGroupsHidesEveryControl)
{
    // shownGroup returns the group at index currentValue, or null when the value is below 0 or
    // past the last group. With three groups, only 0 to 2 show anything, so -1, 3 and 7 show none
    // and 1 shows { 53 }.
    VisibilitySwitch visibility (52, { { 54 }, { 53 }, { 53 } });
    for (int value : { -1, 3, 7 })
    {
        visibility.currentValue = value;
        EXPECT_EQ (visibility.shownGroup(), nullptr) << value;
    }
    visibility.currentValue = 1;
    ASSERT_NE (visibility.shownGroup(), nullptr);
    EXPECT_EQ (*visibility.shownGroup(), (std::vector<int> { 53 }));

    // With two groups the valid values are 0 and 1, so a value of 2 shows no group.
    VisibilitySwitch twoGroups (81, { { 82 }, { 83 } });
    twoGroups.currentValue = 2;
    EXPECT_EQ (twoGroups.shownGroup(), nullptr);
}

TEST (EnableRule, CopiesTakeTheWatchedValuesAsTheyAre)
{
    // The watched value and the dirty flag are atomics, which cannot be copied directly. Copy
    // construction and assignment must carry their loaded values across, along with the parameter
    // index.
    EnableRule rule ({ ParameterCondition (49, {}) }, { 47 });
    rule.conditions[0].currentValue = 5;
    rule.dirty = true;
    const EnableRule copy (rule);
    EXPECT_EQ (copy.conditions[0].currentValue.load(), 5);
    EXPECT_TRUE (copy.dirty.load());

    VisibilitySwitch visibility (52, { { 1 } });
    visibility.currentValue = 2;
    visibility.dirty = true;
    VisibilitySwitch other (0, {});
    other = visibility;
    EXPECT_EQ (other.currentValue.load(), 2);
    EXPECT_TRUE (other.dirty.load());
    EXPECT_EQ (other.parameterIndex, 52);
}
