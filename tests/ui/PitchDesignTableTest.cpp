// SPDX-License-Identifier: GPL-3.0-or-later
// Fences faults of the product's design description: a control missing, bound twice or to
// the wrong parameters, wrong container types, sections or pages that lose controls, and
// rules or switches that watch or act on the wrong parameters.
#include "core/params/PitchSlots.h"
#include "editor/Page.h"
#include "editor/PitchDesign.h"
#include "editor/Section.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using S = PitchSlot;
using PitchSlots::index;

// Collects every section placed on any page, once each and in first-seen order. A section placed
// on two pages would otherwise have its cells and parameters counted twice below.
std::vector<Section*> sectionsOf (PitchDesign& design)
{
    std::vector<Section*> sections;
    for (auto* page : design.getPages())
        for (const auto& placement : page->placements)
            if (std::find (sections.begin(), sections.end(), placement.section) == sections.end())
                sections.push_back (placement.section);
    return sections;
}
} // namespace

TEST (PitchDesignTable, HoldsTheControlsOfEveryTypeAndEverySlotOnce)
{
    PitchDesign design;
    // The map is keyed by slot index, so begin() and rbegin() are its lowest and highest keys.
    const auto descriptors = design.createControlDescriptors();
    ASSERT_EQ (descriptors.size(), 162u);
    EXPECT_EQ (descriptors.begin()->first, index (S::DryWet));
    EXPECT_EQ (descriptors.rbegin()->first, index (S::SequencerAmount2));

    std::map<int, int> typeCounts;
    for (const auto& [index, d] : descriptors)
    {
        ++typeCounts[d.containerType];
        // Every fresh descriptor has exactly two edge ticks, one for the left and one for the
        // right. It also has no values, no container and the default colour, since
        // createControlDescriptors sets none of these.
        EXPECT_EQ (d.edgeTicks.size(), 2u) << index;
        EXPECT_TRUE (d.values.empty()) << index;
        EXPECT_EQ (d.container, nullptr) << index;
        EXPECT_EQ (d.colour, juce::Colour (0xff000000)) << index;
    }
    // Container type mapped to how many entries use it. The counts sum to the 162 entries: 7 + 73
    // + 5 + 19 + 1 + 1 + 11 + 8 + 1 + 25 + 1 + 1 + 9 = 162.
    const std::map<int, int> expected { { 0, 7 }, { 2, 73 }, { 3, 5 }, { 4, 19 }, { 6, 1 }, { 7, 1 }, { 13, 11 }, { 14, 8 }, { 15, 1 }, { 16, 25 }, { 20, 1 }, { 24, 1 }, { 28, 9 } };
    EXPECT_EQ (typeCounts, expected);

    // Each slot up to the sequencer's last amount is a key or an extra of exactly one entry;
    // the sequencer's feedback is neither.
    std::map<int, int> uses;
    for (const auto& [index, d] : descriptors)
    {
        // A slot scores one for being a key and one for each entry that lists it as an extra. A
        // slot bound twice therefore reads 2, and an unbound one reads 0.
        ++uses[index];
        for (auto extra : d.extraParameters)
            ++uses[extra];
    }
    for (int slot = index (S::DryWet); slot <= index (S::SequencerAmount2); ++slot)
        EXPECT_EQ (uses[slot], 1) << "slot " << slot;
    // count() is used so that the check itself inserts no entry into uses.
    EXPECT_EQ (uses.count (index (S::SequencerFeedback)), 0u);
    // Four of these slots are reached only as extras of other entries, as the next test lists, and
    // the feedback slot is not reached at all. So none of the five may be a key.
    for (auto missing : { S::SlideMode, S::ModWheelFeedback, S::MidiDecay, S::SequencerStep01Curve, S::SequencerFeedback })
        EXPECT_EQ (descriptors.count (index (missing)), 0u) << index (missing);

    int leftTicks = 0, rightTicks = 0;
    for (const auto& [index, d] : descriptors)
    {
        leftTicks += d.edgeTicks[0] ? 1 : 0;
        rightTicks += d.edgeTicks[1] ? 1 : 0;
        // A type-16 entry with a right tick needs the next slot's entry to open with a left tick.
        // at() throws if that slot has no entry, which gtest also reports as a failure.
        if (d.containerType == 16 && d.edgeTicks[1])
        {
            EXPECT_TRUE (descriptors.at (index + 1).edgeTicks[0]) << "the amount beside " << index;
        }
    }
    // The design has 22 left ticks and 22 right ticks.
    EXPECT_EQ (leftTicks, 22);
    EXPECT_EQ (rightTicks, 22);
}

TEST (PitchDesignTable, ExtrasComeInTheOrderTheirContainersBindThem)
{
    PitchDesign design;
    const auto d = design.createControlDescriptors();
    // The vectors are compared element by element, so the same extras in another order fail.
    EXPECT_EQ (d.at (index (S::SlideCurve)).extraParameters,
               (std::vector<int> { index (S::SlideFeedback), index (S::SlideMode) }));
    EXPECT_EQ (d.at (index (S::DispatchCurve)).extraParameters,
               (std::vector<int> { index (S::DispatchFeedback), index (S::DispatchMode) }));
    EXPECT_EQ (d.at (index (S::ModWheelCurve)).extraParameters, (std::vector<int> { index (S::ModWheelFeedback) }));
    EXPECT_EQ (d.at (index (S::MidiAttack)).extraParameters,
               (std::vector<int> { index (S::MidiDecay), index (S::MidiSustain), index (S::MidiRelease),
                                   index (S::MidiVelocity) }));
    EXPECT_TRUE (d.at (index (S::Lfo1TimeShape)).extraParameters.empty());

    // The grid: step values 02..16, then step curves 01..16.
    const auto& grid = d.at (index (S::SequencerStep01Value));
    EXPECT_EQ (grid.caption, "");
    // The 31 extras are 15 step values for steps 2 to 16 plus 16 step curves. Step 1's value is
    // the entry's own key.
    ASSERT_EQ (grid.extraParameters.size(), 31u);
    // Step n's value sits at n - 2, so step 2 is at 0 and step 16 at 14. The helpers count steps
    // from zero, hence n - 1.
    for (int n = 2; n <= 16; ++n)
        EXPECT_EQ (grid.extraParameters[(size_t) n - 2], PitchSlots::stepValue (n - 1)) << "value of step " << n;
    // Step n's curve sits at 14 + n, so step 1's curve is at 15 and step 16's at 30, the last of
    // the 31.
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ (grid.extraParameters[(size_t) 14 + (size_t) n], PitchSlots::stepCurve (n - 1)) << "curve of step " << n;

    EXPECT_EQ (d.at (index (S::SequencerGridSnap)).labels, (std::vector<std::string> { "Snap ON", "Snap OFF" }));
    // The loop mode has a descriptor but no labels.
    EXPECT_TRUE (d.at (index (S::SequencerLoopMode)).labels.empty());
    EXPECT_EQ (d.at (index (S::TuneCorrection)).labels, (std::vector<std::string> { "MIDI", "V1", "V2", "V3", "V4" }));
    EXPECT_EQ (d.at (index (S::Lfo1Waveform)).labels,
               (std::vector<std::string> { "sin", "tri", "saw", "isaw", "sqr", "rand" }));
    for (auto filter : { S::MidiFilter, S::Voice1Filter, S::Voice2Filter, S::Voice3Filter, S::Voice4Filter })
        EXPECT_EQ (d.at (index (filter)).labels, (std::vector<std::string> { "doublefilter" })) << index (filter);
    EXPECT_EQ (d.at (index (S::MidiLEDs)).caption, "LEDs");

    // Fresh each call: equal, sharing nothing.
    const auto again = design.createControlDescriptors();
    EXPECT_EQ (again.size(), d.size());
    const auto gridSlot = index (S::SequencerStep01Value);
    // Different addresses show that the second call built new vectors, and equal contents show
    // that it built the same table.
    EXPECT_NE (&again.at (gridSlot).extraParameters, &d.at (gridSlot).extraParameters);
    EXPECT_EQ (again.at (gridSlot).extraParameters, d.at (gridSlot).extraParameters);
}

TEST (PitchDesignTable, PagesPlaceEveryControlOnceAndSectionsAsDesigned)
{
    PitchDesign design;
    const auto descriptors = design.createControlDescriptors();

    std::vector<std::string> pageNames;
    for (auto* page : design.getPages())
        pageNames.push_back (page->name);
    EXPECT_EQ (pageNames, (std::vector<std::string> { "PERFORMANCE", "MIDI", "VOICES", "MODULATION", "SEQUENCER" }));

    const auto sections = sectionsOf (design);
    // Five pages give 20 distinct sections once shared ones are counted once.
    ASSERT_EQ (sections.size(), 20u);

    int cells = 0, stacked = 0, titleSwitches = 0;
    std::multiset<int> named;
    for (auto* section : sections)
    {
        for (const auto& column : section->columns)
            for (const auto& cell : column.cells)
            {
                ++cells;
                // Stacked parameters are counted apart from cells: the design has 146 cells and 7
                // stacked parameters.
                stacked += (int) cell.stackedParameters.size();
            }
        if (section->switchInTitle)
            ++titleSwitches;
        // The multiset keeps duplicates, so a parameter named by two sections would show a count
        // of 2.
        for (auto index : section->getParameterIndices())
            named.insert (index);
    }
    EXPECT_EQ (cells, 146);
    EXPECT_EQ (stacked, 7);
    EXPECT_EQ (titleSwitches, 9);
    // There are 162 names, and each of the 162 descriptor keys is named exactly once. Together
    // these mean the sections name no slot outside the descriptors.
    EXPECT_EQ (named.size(), 162u);
    for (const auto& [index, d] : descriptors)
        EXPECT_EQ (named.count (index), 1u) << index;

    // TUNE and OUTPUT are the same objects on MIDI and VOICES.
    auto& midi = *design.getPages()[1];
    auto& voices = *design.getPages()[2];
    EXPECT_EQ (midi.placements.front().section, voices.placements.front().section);
    EXPECT_EQ (midi.placements.back().section, voices.placements.back().section);
    // Exact float comparison works here because the widths are whole numbers: 14 for MIDI and 34
    // for MODULATION.
    EXPECT_EQ (midi.widestRow, 14.0f);
    EXPECT_EQ (design.getPages()[3]->widestRow, 34.0f);
}

TEST (PitchDesignTable, RulesSwitchesColoursAndCategories)
{
    PitchDesign design;
    const auto rules = design.getEnableRules();
    ASSERT_EQ (rules.size(), 4u);
    // Rule 0 acts on the scale, the key and the quantize speed. Rule 1's first condition accepts
    // only the values 1 and 2.
    EXPECT_EQ (rules[0]->targets, (std::vector<int> { index (S::Scale), index (S::Key), index (S::QuantizeSpeed) }));
    EXPECT_EQ (rules[1]->conditions[0].acceptedValues, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (rules[3]->targets, (std::vector<int> { index (S::SequencerLoopMode) }));

    const auto switches = design.getVisibilitySwitches();
    ASSERT_EQ (switches.size(), 7u);
    // Vectors of pointers compare element by element, so equality means each call returns the same
    // switch objects.
    EXPECT_EQ (switches, design.getVisibilitySwitches()) << "the same objects every time";
    EXPECT_EQ (switches[0]->parameterIndex, index (S::Voice1PitchShiftingMode));
    // Group k is the one shown while the switch's value is k: value 0 shows the pitch and value 1
    // the note.
    EXPECT_EQ (switches[0]->groups,
               (std::vector<std::vector<int>> { { index (S::Voice1Pitch) }, { index (S::Voice1Note) } }));
    // Values 1 and 2 both show the synced rate, and value 0 shows the free rate.
    EXPECT_EQ (switches[6]->groups, (std::vector<std::vector<int>> { { index (S::ArpFreeRate) },
                                                                     { index (S::ArpSyncRate) },
                                                                     { index (S::ArpSyncRate) } }));

    // Lookup by parameter name is case-sensitive: "voice1fine" gets the same fallback colour as
    // the empty name.
    EXPECT_EQ (design.getParameterColour ("Voice1Fine"), juce::Colour (0xff00b8f8));
    EXPECT_EQ (design.getParameterColour ("voice1fine"), juce::Colour (0xffeee2df));
    EXPECT_EQ (design.getParameterColour ("MidiFine"), juce::Colour (0xffffcc00));
    // "None" has a colour of its own, distinct from the fallback.
    EXPECT_EQ (design.getParameterColour ("None"), juce::Colour (0xff1d1d1d));
    EXPECT_EQ (design.getParameterColour (""), juce::Colour (0xffeee2df));

    EXPECT_EQ (design.getPresetCategories(),
               (std::vector<juce::String> { "Tune", "Double", "Harmonize", "Morph", "Utility", "Sequence", "MIDI", "MPE" }));

    // The icon's root must be an svg element with this viewBox, and it must parse into a juce
    // Drawable.
    const auto* icon = design.getIconSvg();
    ASSERT_NE (icon, nullptr);
    EXPECT_TRUE (icon->hasTagName ("svg"));
    EXPECT_EQ (icon->getStringAttribute ("viewBox"), "0 0 400 400");
    EXPECT_NE (juce::Drawable::createFromSVG (*icon), nullptr);
}
