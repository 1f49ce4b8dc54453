// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PluginDesign.h"

#include "editor/PluginHeader.h"

#include <algorithm>

// Each by-value argument is moved into its member, so callers can pass temporaries without copying
// them twice. colour and container keep their defaults, black and null, until the editor sets the
// section colour or a design supplies a prebuilt container.
ControlDescriptor::ControlDescriptor (std::string caption_, int containerType_, std::vector<int> extraParameters_,
                                      std::vector<std::string> labels_, std::vector<bool> edgeTicks_,
                                      std::vector<juce::uint32> values_)
    : caption (std::move (caption_)),
      containerType (containerType_),
      extraParameters (std::move (extraParameters_)),
      labels (std::move (labels_)),
      edgeTicks (std::move (edgeTicks_)),
      values (std::move (values_))
{
}

SectionCell::SectionCell (int parameterIndex_, std::vector<int> stackedParameters_, float heightWeight_,
                          float spaceBefore_, float widthFactor_)
    : parameterIndex (parameterIndex_),
      stackedParameters (std::move (stackedParameters_)),
      heightWeight (heightWeight_),
      spaceBefore (spaceBefore_),
      widthFactor (widthFactor_)
{
}

SectionColumn::SectionColumn (std::vector<SectionCell> cells_, float widthWeight_)
    : cells (std::move (cells_)), widthWeight (widthWeight_)
{
}

PagePlacement::PagePlacement (Section* section_, float widthWeight_, int row_, float heightWeight_, int continueFrom_)
    : section (section_), widthWeight (widthWeight_), row (row_), heightWeight (heightWeight_), continueFrom (continueFrom_)
{
}

//==============================================================================
ParameterCondition::ParameterCondition (int parameterIndex_, std::vector<int> acceptedValues_)
    : parameterIndex (parameterIndex_), acceptedValues (std::move (acceptedValues_))
{
}

// std::atomic cannot be copied, so this copy takes a snapshot of currentValue through load(); the
// copy then changes independently of the source.
ParameterCondition::ParameterCondition (const ParameterCondition& other)
    : parameterIndex (other.parameterIndex),
      acceptedValues (other.acceptedValues),
      currentValue (other.currentValue.load())
{
}

// The rule is the same as for the copy constructor: the vector is copied and the atomic receives
// the source's present value through store().
ParameterCondition& ParameterCondition::operator= (const ParameterCondition& other)
{
    parameterIndex = other.parameterIndex;
    acceptedValues = other.acceptedValues;
    currentValue.store (other.currentValue.load());
    return *this;
}

// Worked cases: with acceptedValues {1, 3}, a value of 3 holds and 2 fails. With no accepted
// values and a value of -1, a value of -1 holds when matchAny is false (it is non-zero) but fails
// when matchAny is true (it is not above 0).
bool ParameterCondition::holds (bool matchAny) const noexcept
{
    // A relaxed load is enough here because only this one value is read, with no other data whose
    // ordering depends on it.
    const int value = currentValue.load (std::memory_order_relaxed);
    if (acceptedValues.empty())
        return matchAny ? value > 0 : value != 0;
    return std::find (acceptedValues.begin(), acceptedValues.end(), value) != acceptedValues.end();
}

EnableRule::EnableRule (std::vector<ParameterCondition> conditions_, std::vector<int> targets_)
    : conditions (std::move (conditions_)), targets (std::move (targets_))
{
}

EnableRule::EnableRule (const EnableRule& other)
    : conditions (other.conditions), targets (other.targets), matchAny (other.matchAny), dirty (other.dirty.load())
{
}

EnableRule& EnableRule::operator= (const EnableRule& other)
{
    conditions = other.conditions;
    targets = other.targets;
    matchAny = other.matchAny;
    dirty.store (other.dirty.load());
    return *this;
}

// For conditions A (holds) and B (fails), an all-rule fails and an any-rule holds. On an empty
// list, std::all_of gives true and std::any_of gives false, which is where the documented
// empty-rule results come from.
bool EnableRule::holds() const noexcept
{
    // The lambda captures this so each condition is tested with the rule's own matchAny. That
    // setting changes how a condition with no accepted values reads its value.
    const auto conditionHolds = [this] (const ParameterCondition& c) { return c.holds (matchAny); };
    if (matchAny)
        return std::any_of (conditions.begin(), conditions.end(), conditionHolds);
    return std::all_of (conditions.begin(), conditions.end(), conditionHolds);
}

VisibilitySwitch::VisibilitySwitch (int parameterIndex_, std::vector<std::vector<int>> groups_)
    : parameterIndex (parameterIndex_), groups (std::move (groups_))
{
}

VisibilitySwitch::VisibilitySwitch (const VisibilitySwitch& other)
    : parameterIndex (other.parameterIndex),
      groups (other.groups),
      dirty (other.dirty.load()),
      currentValue (other.currentValue.load())
{
}

VisibilitySwitch& VisibilitySwitch::operator= (const VisibilitySwitch& other)
{
    parameterIndex = other.parameterIndex;
    groups = other.groups;
    dirty.store (other.dirty.load());
    currentValue.store (other.currentValue.load());
    return *this;
}

// With three groups, a value of 2 returns &groups[2], and 3 or -1 returns null. The returned
// pointer stays valid only until groups is reassigned.
const std::vector<int>* VisibilitySwitch::shownGroup() const noexcept
{
    const int value = currentValue.load (std::memory_order_relaxed);
    // The value is range-checked as a signed int before the cast to size_t, so a negative value
    // cannot wrap into a huge index.
    if (value < 0 || value >= (int) groups.size())
        return nullptr;
    return &groups[(size_t) value];
}

//==============================================================================
PluginDesign::PluginDesign (int width_, int height_, float minScale_, float maxScale_)
    : width (width_), height (height_), minScale (minScale_), maxScale (maxScale_)
{
}

PluginDesign::~PluginDesign() = default;

// Only the exact name "None" gets the first colour; every other name, including an empty one, gets
// the second.
juce::Colour PluginDesign::getParameterColour (const std::string& name)
{
    return name == "None" ? juce::Colour (0xff1d1d1d) : juce::Colour (0xffeee2df);
}

// Calling build again replaces the descriptor map, discarding any per-descriptor edits such as
// colours. It also destroys the previous header when the unique_ptr is reassigned.
void PluginDesign::build (const std::string& productIdentifier)
{
    pages = getPages();
    descriptors = createControlDescriptors();

    // The header's resources, asked in this order.
    const auto packInfo = showsPackInfo();
    auto categories = getPresetCategories();
    auto aboutIcon = getAboutIconImage();
    auto headerIcon = getHeaderIconImage();
    const auto* svg = getIconSvg();
    // categories is moved into the header. The SVG pointer is handed over as it is, and the design
    // keeps ownership of it.
    header = std::make_unique<PluginHeader> (svg, headerIcon, aboutIcon, std::move (categories), packInfo, productIdentifier);
}
