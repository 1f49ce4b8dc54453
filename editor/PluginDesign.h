// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class UIContainer;
class Page;
class Section;
class PluginHeader;

/** One control of the editor, keyed by its parameter index in the design's map.

    A default-constructed descriptor (type -1, no container) is what a lookup of a
    parameter without a control yields: it makes no container. */
struct ControlDescriptor
{
    ControlDescriptor() = default;
    ControlDescriptor (std::string caption, int containerType, std::vector<int> extraParameters,
                       std::vector<std::string> labels, std::vector<bool> edgeTicks, std::vector<juce::uint32> values);

    /** Shown upper-cased as the container's title. */
    std::string caption;
    /** The container builder's type number; -1: no container. */
    int containerType = -1;
    /** Indices of the further parameters the container binds, in the order its type expects. */
    std::vector<int> extraParameters;
    /** Choice texts, on/off texts or icon names, by container type. */
    std::vector<std::string> labels;
    /** Tick at the container's left edge (element 0) and right edge (element 1). */
    std::vector<bool> edgeTicks { false, false };
    /** Settings for the builder; the types that read them take each as an ARGB colour, so
        they travel as 32-bit colour values, never as bit patterns inside floats. */
    std::vector<juce::uint32> values;
    /** Set by the editor to its section's colour; destination lists read it. */
    juce::Colour colour { 0xff000000 };
    /** A container made in advance by the design; the editor adopts and deletes it. Copies
        share the pointer. */
    UIContainer* container = nullptr;

    /** True when the editor makes (or adopts) a container for this control. */
    bool hasContainer() const noexcept { return containerType >= 0 || container != nullptr; }
};

/** One cell of a section column. Weights are in the section's height units. */
struct SectionCell
{
    SectionCell (int parameterIndex, std::vector<int> stackedParameters, float heightWeight, float spaceBefore,
                 float widthFactor);

    int parameterIndex;
    /** Alternatives that take exactly the cell's bounds; a visibility switch shows one. */
    std::vector<int> stackedParameters;
    float heightWeight;
    float spaceBefore;
    /** Width as a multiple of the column's width (above 1 reaches over later columns). */
    float widthFactor;
};

/** One column of a section: cells from the top, and a width relative to the section's
    other columns. */
struct SectionColumn
{
    SectionColumn (std::vector<SectionCell> cells, float widthWeight);

    std::vector<SectionCell> cells;
    float widthWeight;
};

/** Where a section sits on a page. The placement does not own the section. */
struct PagePlacement
{
    PagePlacement (Section* section, float widthWeight, int row, float heightWeight, int continueFrom);

    Section* section;
    float widthWeight;
    int row;
    float heightWeight;
    /** On a row's first placement: the placement of the previous row (counted within it)
        whose left edge starts this row and whose bottom is its top. */
    int continueFrom;
};

/** One condition of an enable rule.

    currentValue is written by the editor's parameter listener on whatever thread changed
    the parameter and read by its timer, hence atomic; copies take its current value. */
struct ParameterCondition
{
    ParameterCondition (int parameterIndex, std::vector<int> acceptedValues);
    ParameterCondition (const ParameterCondition& other);
    ParameterCondition& operator= (const ParameterCondition& other);

    /** Whether the watched value satisfies the condition: one of the accepted values, or,
        without any, a non-zero value (in a rule that matches any condition, a value above 0). */
    bool holds (bool matchAny) const noexcept;

    int parameterIndex;
    std::vector<int> acceptedValues;
    std::atomic<int> currentValue { 0 };
};

/** Dims its target containers while its conditions fail. */
struct EnableRule
{
    EnableRule (std::vector<ParameterCondition> conditions, std::vector<int> targets);
    EnableRule (const EnableRule& other);
    EnableRule& operator= (const EnableRule& other);

    /** All conditions hold (a rule without conditions holds), or with matchAny at least one
        (a rule without conditions then fails). */
    bool holds() const noexcept;

    std::vector<ParameterCondition> conditions;
    std::vector<int> targets;
    bool matchAny = false;
    /** A watched value changed since the rule was last applied (any thread sets it). */
    std::atomic<bool> dirty { false };
};

/** Shows one group of controls by a parameter's value: group i while the value is i. */
struct VisibilitySwitch
{
    VisibilitySwitch (int parameterIndex, std::vector<std::vector<int>> groups);
    VisibilitySwitch (const VisibilitySwitch& other);
    VisibilitySwitch& operator= (const VisibilitySwitch& other);

    /** The group shown for the current value, or null when the value names none (negative
        or past the last group): then every control of the switch is hidden. */
    const std::vector<int>* shownGroup() const noexcept;

    int parameterIndex;
    std::vector<std::vector<int>> groups;
    std::atomic<bool> dirty { false };
    std::atomic<int> currentValue { 0 };
};

/** The editor's design description: window size and scale limits, pages, one descriptor
    per control, rules and switches, destination colours, refresh rate and the header's
    resources. A concrete design fills the pure operations; the editor calls build once.
    Message thread, except the rules' and switches' atomic watched values. */
class PluginDesign
{
public:
    PluginDesign (int width, int height, float minScale, float maxScale);
    virtual ~PluginDesign();

    /** The editor takes the rules over and deletes them. */
    virtual std::vector<EnableRule*> getEnableRules() { return {}; }
    /** Asked again whenever the editor needs them: the same objects every time; the
        editor deletes them. */
    virtual std::vector<VisibilitySwitch*> getVisibilitySwitches() { return {}; }
    /** The colour of a modulation-destination name that is no host parameter. */
    virtual juce::Colour getParameterColour (const std::string& name);
    /** Editor timer ticks per second. */
    virtual int getRefreshRate() { return 60; }
    virtual std::vector<Page*> getPages() = 0;
    virtual std::map<int, ControlDescriptor> createControlDescriptors() = 0;
    /** Raster icons, used only when getIconSvg gives nothing. */
    virtual juce::Image getHeaderIconImage() { return {}; }
    virtual juce::Image getAboutIconImage() { return {}; }
    /** The icon as a parsed SVG document, still owned by the design. */
    virtual const juce::XmlElement* getIconSvg() { return nullptr; }
    virtual std::vector<juce::String> getPresetCategories() { return {}; }
    /** The preset browser shows its pack information view. */
    virtual bool showsPackInfo() { return false; }

    /** Fetches the pages and a fresh descriptor map (the previous one is discarded), then
        makes the header from the design's resources (replacing any earlier one). Called
        once by the editor's constructor. */
    void build (const std::string& productIdentifier);

    /** The descriptor of a parameter index; a default one is inserted when there is none. */
    ControlDescriptor& descriptorFor (int parameterIndex) { return descriptors[parameterIndex]; }

    /** The editor's timer interval for a refresh rate: 1000 / rate ms, or 0 (no timer) for
        a rate below 1. */
    static int timerIntervalFor (int refreshRate) noexcept { return refreshRate < 1 ? 0 : 1000 / refreshRate; }

    /** Not owned: the concrete design owns its pages. */
    std::vector<Page*> pages;
    std::map<int, ControlDescriptor> descriptors;

    /** Made by build. */
    std::unique_ptr<PluginHeader> header;

    int width;
    int height;
    float minScale;
    float maxScale;

private:
    JUCE_DECLARE_NON_COPYABLE (PluginDesign)
};
