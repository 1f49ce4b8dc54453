#include "editor/PitchDesign.h"

#include "editor/Page.h"
#include "editor/Section.h"

namespace
{
/** A cell with the usual weights: height 1, no space before, width factor 1. */
SectionCell cell (int index, float height = 1.0f, float spaceBefore = 0.0f, float widthFactor = 1.0f,
                  std::vector<int> stacked = {})
{
    return SectionCell (index, std::move (stacked), height, spaceBefore, widthFactor);
}

SectionCell stackedCell (int index, int stacked)
{
    return SectionCell (index, { stacked }, 1.0f, 0.0f, 1.0f);
}

/** The two columns of a performance source: its curve across both columns, then the two
    destinations beside their amounts. */
std::vector<SectionColumn> sourceColumns (int curve, int destination1, int amount1, int destination2, int amount2)
{
    return { SectionColumn ({ cell (curve, 1.0f, 0.0f, 2.0f), cell (destination1), cell (destination2) }, 1.0f),
             SectionColumn ({ cell (amount1, 1.0f, 1.0f), cell (amount2) }, 1.0f) };
}

/** A harmony voice: meter; mode across three columns, pitch with the note stacked on it,
    stereo, pan across three columns; formant and filter; volume and delay. */
std::vector<SectionColumn> voiceColumns (int base)
{
    return { SectionColumn ({ cell (base + 1, 3.0f) }, 0.3f),
             SectionColumn ({ cell (base + 2, 0.38f, 0.0f, 3.0f), stackedCell (base + 3, base + 4), cell (base + 6),
                              cell (base + 7, 0.62f, 0.0f, 3.0f) },
                            1.0f),
             SectionColumn ({ cell (base + 5, 1.0f, 0.38f), cell (base + 9) }, 1.0f),
             SectionColumn ({ cell (base + 8, 1.0f, 0.38f), cell (base + 10) }, 1.0f) };
}

std::vector<SectionColumn> lfoColumns (int base)
{
    return { SectionColumn ({ cell (base + 10, 3.0f) }, 0.5f),
             SectionColumn ({ cell (base + 7, 2.0f), cell (base + 8) }, 3.0f),
             SectionColumn ({ cell (base + 1), cell (base + 3, 0.5f), cell (base + 2, 0.5f), cell (base + 5) }, 3.0f),
             SectionColumn ({ stackedCell (base + 6, base + 4), cell (base + 11), cell (base + 13) }, 3.0f),
             SectionColumn ({ cell (base + 9), cell (base + 12), cell (base + 14) }, 3.0f) };
}
} // namespace

PitchDesign::PitchDesign() : PluginDesign (1500, 590, 0.5f, 1.2f)
{
    iconSvg = juce::XmlDocument (juce::String::fromUTF8 (getIconSvgText())).getDocumentElement();

    auto* modWheel = addSection (sourceColumns (31, 3, 4, 5, 6), "MOD. WHEEL", 0xff977be4, -1);
    auto* keyboard = addSection (sourceColumns (37, 23, 24, 25, 26), "KEYBOARD", 0xff00b8f8, -1);
    auto* noteOn = addSection (sourceColumns (35, 15, 16, 17, 18), "NOTE ON", 0xff54bd61, -1);
    auto* slide = addSection (sourceColumns (33, 11, 12, 13, 14), "SLIDE", 0xffffcc00, -1);
    auto* pressure = addSection (sourceColumns (32, 7, 8, 9, 10), "PRESSURE", 0xffffa600, -1);
    auto* noteOff = addSection (sourceColumns (36, 19, 20, 21, 22), "NOTE OFF", 0xffff6759, -1);
    auto* dispatch = addSection (sourceColumns (38, 27, 28, 29, 30), "DISPATCH", 0xffeee2df, -1);
    addPage ({ { modWheel, 1.0f }, { keyboard, 1.0f }, { noteOn, 1.0f }, { slide, 1.0f }, { pressure, 1.0f }, { noteOff, 1.0f }, { dispatch, 1.0f } },
             "PERFORMANCE");

    auto* tune = addSection ({ SectionColumn ({ cell (49), cell (48, 0.5f), cell (47, 0.5f), cell (50) }, 1.0f) },
                             "TUNE", 0xff977be4, -1);
    auto* output = addSection ({ SectionColumn ({ cell (1), cell (0, 1.7f), cell (2, 0.3f) }, 1.0f) }, "OUTPUT",
                               0xff808080, -1);
    auto* arpeggiator = addSection ({ SectionColumn ({ cell (57), cell (52), stackedCell (54, 53) }, 1.0f),
                                      SectionColumn ({ cell (58, 0.33f), cell (59, 0.33f), cell (60, 0.34f), cell (55),
                                                       cell (56) },
                                                     1.0f),
                                      SectionColumn ({ cell (62), cell (61), cell (63) }, 1.0f) },
                                    "ARPEGGIATOR", 0xff00b8f8, 51);
    auto* midiVoices = addSection ({ SectionColumn ({ cell (65, 3.0f) }, 0.2f),
                                     SectionColumn ({ cell (66, 0.38f, 0.0f, 3.0f), cell (73), cell (68),
                                                      cell (69, 0.62f, 0.0f, 3.0f) },
                                                    1.0f),
                                     SectionColumn ({ cell (67, 1.0f, 0.38f), cell (71) }, 1.0f),
                                     SectionColumn ({ cell (70, 1.0f, 0.38f), cell (72) }, 1.0f),
                                     SectionColumn ({ cell (64, 3.0f) }, 0.2f) },
                                   "VOICES", 0xffffcc00, -1);
    auto* adsr = addSection ({ SectionColumn ({ cell (74) }, 1.0f) }, "ADSR", 0xffff6759, -1);
    addPage ({ { tune, 1.0f }, { arpeggiator, 3.5f }, { midiVoices, 4.0f }, { adsr, 4.5f }, { output, 1.0f } }, "MIDI");

    auto* voice1 = addSection (voiceColumns (79), "VOICE 1", 0xff00b8f8, 79);
    auto* voice2 = addSection (voiceColumns (90), "VOICE 2", 0xff54bd61, 90);
    auto* voice3 = addSection (voiceColumns (101), "VOICE 3", 0xffffa600, 101);
    auto* voice4 = addSection (voiceColumns (112), "VOICE 4", 0xffff6759, 112);
    addPage ({ { tune, 1.0f }, { voice1, 3.0f }, { voice2, 3.0f }, { voice3, 3.0f }, { voice4, 3.0f }, { output, 1.0f } },
             "VOICES");

    auto* lfo1 = addSection (lfoColumns (123), "LFO 1", 0xff00b8f8, 123);
    auto* lfo2 = addSection (lfoColumns (138), "LFO 2", 0xff54bd61, 138);
    auto* envelope = addSection ({ SectionColumn ({ cell (154, 3.0f) }, 0.5f),
                                   SectionColumn ({ cell (155, 3.0f) }, 2.5f),
                                   SectionColumn ({ cell (156), cell (158), cell (160) }, 3.0f),
                                   SectionColumn ({ cell (157), cell (159), cell (161) }, 3.0f) },
                                 "ENVELOPE FOLLOWER", 0xffff6759, 153);
    addPage ({ { lfo1, 12.5f }, { lfo2, 12.5f }, { envelope, 9.0f } }, "MODULATION");

    auto* sequencer = addSection ({ SectionColumn ({ cell (164, 3.0f) }, 1.0f),
                                    SectionColumn ({ cell (168), cell (165), cell (166, 0.7f), cell (167, 0.3f) }, 1.0f),
                                    SectionColumn ({ cell (171, 3.0f) }, 10.0f),
                                    SectionColumn ({ cell (163), cell (202), cell (204) }, 1.0f),
                                    SectionColumn ({ cell (169), cell (203), cell (205) }, 1.0f) },
                                  "MOTION SEQUENCER", 0xff00b8f8, 162);
    addPage ({ { sequencer, 1.0f } }, "SEQUENCER");

    const auto rule = [] (std::vector<ParameterCondition> conditions, std::vector<int> targets) {
        return std::make_unique<EnableRule> (std::move (conditions), std::move (targets));
    };
    enableRules.push_back (rule ({ ParameterCondition (49, {}) }, { 47, 48, 50 }));
    enableRules.push_back (rule ({ ParameterCondition (124, { 1, 2 }), ParameterCondition (123, {}) }, { 125 }));
    enableRules.push_back (rule ({ ParameterCondition (139, { 1, 2 }), ParameterCondition (138, {}) }, { 140 }));
    enableRules.push_back (rule ({ ParameterCondition (162, {}), ParameterCondition (164, { 3 }) }, { 165 }));

    const auto visibility = [] (int index, std::vector<std::vector<int>> groups) {
        return std::make_unique<VisibilitySwitch> (index, std::move (groups));
    };
    for (int base : { 79, 90, 101, 112 })
        visibilitySwitches.push_back (visibility (base + 2, { { base + 3 }, { base + 4 } }));
    visibilitySwitches.push_back (visibility (124, { { 129 }, { 127 }, { 127 } }));
    visibilitySwitches.push_back (visibility (139, { { 144 }, { 142 }, { 142 } }));
    visibilitySwitches.push_back (visibility (52, { { 54 }, { 53 }, { 53 } }));
}

PitchDesign::~PitchDesign()
{
    // Pages first (in reverse order of creation), so no section is deleted while a page
    // still holds it as a child.
    while (! components.empty())
        components.pop_back();
}

Section* PitchDesign::addSection (std::vector<SectionColumn> columns, std::string name, juce::uint32 colour,
                                  int switchIndex)
{
    auto section = std::make_unique<Section> (std::move (columns), std::move (name), juce::Colour (colour), switchIndex,
                                              -1, false, true, true);
    auto* raw = section.get();
    components.push_back (std::move (section));
    return raw;
}

void PitchDesign::addPage (std::vector<std::pair<Section*, float>> sections, std::string name)
{
    std::vector<PagePlacement> placements;
    for (auto& [section, weight] : sections)
        placements.emplace_back (section, weight, 0, 1.0f, 0);
    auto page = std::make_unique<Page> (std::move (placements), std::move (name));
    designPages.push_back (page.get());
    components.push_back (std::move (page));
}

std::vector<EnableRule*> PitchDesign::getEnableRules()
{
    std::vector<EnableRule*> rules;
    for (auto& r : enableRules)
        rules.push_back (r.get());
    return rules;
}

std::vector<VisibilitySwitch*> PitchDesign::getVisibilitySwitches()
{
    std::vector<VisibilitySwitch*> switches;
    for (auto& s : visibilitySwitches)
        switches.push_back (s.get());
    return switches;
}

juce::Colour PitchDesign::getParameterColour (const std::string& name)
{
    if (name == "MidiFine")
        return juce::Colour (0xffffcc00);
    if (name == "Voice1Fine")
        return juce::Colour (0xff00b8f8);
    if (name == "Voice2Fine")
        return juce::Colour (0xff54bd61);
    if (name == "Voice3Fine")
        return juce::Colour (0xffffa600);
    if (name == "Voice4Fine")
        return juce::Colour (0xffff6759);
    return PluginDesign::getParameterColour (name);
}

std::vector<Page*> PitchDesign::getPages()
{
    return designPages;
}

std::vector<juce::String> PitchDesign::getPresetCategories()
{
    return { "Tune", "Double", "Harmonize", "Morph", "Utility", "Sequence", "MIDI", "MPE" };
}
