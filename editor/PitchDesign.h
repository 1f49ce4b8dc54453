// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/PluginDesign.h"

#include <memory>
#include <string>
#include <vector>

class Page;
class Section;

/** The design of this product's editor: five pages of twenty sections, the 162 control
    descriptors, four enable rules, seven visibility switches, the destination colours,
    the preset categories and the icon. Built once by the pitch editor, owned by the
    editor; message thread only. */
class PitchDesign : public PluginDesign
{
public:
    PitchDesign();
    ~PitchDesign() override;

    std::vector<EnableRule*> getEnableRules() override;
    std::vector<VisibilitySwitch*> getVisibilitySwitches() override;
    juce::Colour getParameterColour (const std::string& name) override;
    std::vector<Page*> getPages() override;
    std::map<int, ControlDescriptor> createControlDescriptors() override;
    const juce::XmlElement* getIconSvg() override { return iconSvg.get(); }
    std::vector<juce::String> getPresetCategories() override;

    /** The icon's SVG text. */
    static const char* getIconSvgText();

    std::unique_ptr<juce::XmlElement> iconSvg;
    /** The sections and pages in creation order, each page after its own sections. */
    std::vector<std::unique_ptr<juce::Component>> components;
    std::vector<Page*> designPages;
    /** Kept by the design for its whole life, so a design built without an editor leaks
        nothing; the editor only applies them. */
    std::vector<std::unique_ptr<EnableRule>> enableRules;
    std::vector<std::unique_ptr<VisibilitySwitch>> visibilitySwitches;

private:
    Section* addSection (std::vector<SectionColumn> columns, std::string name, juce::uint32 colour, int switchIndex);
    void addPage (std::vector<std::pair<Section*, float>> placements, std::string name);

    JUCE_DECLARE_NON_COPYABLE (PitchDesign)
};
