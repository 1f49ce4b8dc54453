// SPDX-License-Identifier: GPL-3.0-or-later
// Fences preset files that do not fit the product's parameters: unknown ids, texts that match no value, values out of range, a state that does not survive a write and read.
#include "PresetFixtures.h"
#include "core/params/PitchParameterList.h"
#include "presets/CheckedXml.h"
#include "presets/PresetParser.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
/** The parameter state as the host's parameter state builds it: one PARAM per host parameter,
    in ascending order of id, at its default. */
juce::ValueTree defaultStateOf (const ParameterList& list)
{
    // The parameters are copied into a vector so they can be sorted by id with case-sensitive
    // juce::String::compare, matching the host's ascending order.
    std::vector<const Parameter*> params (list.getParameters().begin(), list.getParameters().end());
    std::sort (params.begin(), params.end(), [] (const Parameter* a, const Parameter* b) {
        return juce::String (a->id).compare (juce::String (b->id)) < 0;
    });
    juce::ValueTree state ("Parameters");
    for (const auto* p : params)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", juce::String (p->id), nullptr);
        // Each PARAM starts at its default value, so the tree stands for a freshly created
        // instance.
        child.setProperty ("value", p->defaultValue, nullptr);
        state.appendChild (child, nullptr);
    }
    return state;
}

// This is a linear search by id. It returns nullptr when no parameter has that id, which the
// caller turns into an "unknown id" failure.
const Parameter* findParameter (const ParameterList& list, const juce::String& id)
{
    for (const auto* p : list.getParameters())
        if (juce::String (p->id) == id)
            return p;
    return nullptr;
}
} // namespace

TEST (ProductParameters, EveryFactoryPresetNamesKnownParametersWithValidValues)
{
    PitchParameterList list;
    // The table must hold one info per host parameter, or the lookups below could miss.
    const auto table = PresetParameterTable::fromList (&list);
    ASSERT_EQ (table.getInfos().size(), (size_t) PitchParameterList::numHostParameters);

    // The factory presets are found by climbing two folders above the fixture data path and then
    // going into resources/presets.
    const auto folder = PresetFixtures::testData ("").getParentDirectory().getParentDirectory().getChildFile ("resources/presets");
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.ptprs");
    // Requiring at least 24 files keeps a wrong folder from giving an empty list that would pass
    // the loop without checking anything.
    ASSERT_GE (files.size(), 24);

    for (const auto& file : files)
    {
        const auto root = CheckedXml::parse (file.loadFileAsString());
        ASSERT_NE (root, nullptr) << file.getFileName();
        // The root's first child is the dict, whose children alternate a key element and its value
        // element.
        const auto* dict = root->getFirstChildElement();
        ASSERT_NE (dict, nullptr);
        juce::String key;
        for (auto* e : dict->getChildIterator())
        {
            if (e->hasTagName ("key"))
            {
                // A key element only records the name; the element after it is checked against
                // that name.
                key = e->getAllSubText();
                continue;
            }
            // Categories is not a parameter, so its value is skipped.
            if (key == "Categories")
                continue;
            const auto* p = findParameter (list, key);
            ASSERT_NE (p, nullptr) << file.getFileName() << ": unknown id " << key;
            const auto text = e->getAllSubText();
            // A string value must be text the parameter can hold. For a destination it must be one
            // of destinationNames. For a savedAsText parameter it must equal getText of some whole
            // value in range; with a minimum of 0 and a maximum of 2, the values 0, 1 and 2 are
            // tried until one matches. Any other string parameter stays unmatched and fails.
            if (e->hasTagName ("string"))
            {
                const auto* info = table.find (key);
                bool matched = false;
                if (info->hasDestinations)
                    matched = std::find (info->destinationNames.begin(), info->destinationNames.end(), text) != info->destinationNames.end();
                else if ((p->flags & PresetParameterTable::savedAsText) != 0)
                    for (int v = (int) p->minimum; (float) v <= p->maximum && ! matched; ++v)
                        matched = info->getText ((float) v) == text;
                EXPECT_TRUE (matched) << file.getFileName() << ": " << key << " = " << text;
            }
            else
            {
                // Every non-string value must be a real element whose number lies within the
                // parameter's range.
                ASSERT_TRUE (e->hasTagName ("real")) << file.getFileName() << ": " << key;
                const auto value = text.getFloatValue();
                EXPECT_GE (value, p->minimum) << file.getFileName() << ": " << key;
                EXPECT_LE (value, p->maximum) << file.getFileName() << ": " << key;
            }
        }
    }
}

// Writes the default state and checks the exact layout, a CRLF and four spaces before each value.
// Text parameters are written as strings and numeric ones as reals.
TEST (ProductParameters, DefaultStateWritesTextsAndReadsBackToTheSameBytes)
{
    PitchParameterList list;
    PresetParser parser;
    const auto state = defaultStateOf (list);

    std::unique_ptr<juce::XmlElement> first (parser.createPresetXml (state, &list, { "Tune" }));
    const auto bytes = writePresetBytes (*first);
    const auto text = bytes.toString();
    EXPECT_TRUE (text.contains ("<key>Scale</key>\r\n    <string>Major</string>"));
    EXPECT_TRUE (text.contains ("<key>Lfo1Destination1</key>\r\n    <string>None</string>"));
    EXPECT_TRUE (text.contains ("<key>OutputGain</key>\r\n    <real>0</real>"));

    // Read over a base that differs everywhere, so every value must come from the file.
    auto base = state.createCopy();
    // Every value is set to -12345 before reading, so any parameter the file lacks, or that fails
    // to read, keeps -12345 and trips the check below.
    for (auto child : base)
        child.setProperty ("value", -12345.0, nullptr);
    juce::XmlDocument doc (text);
    const auto data = parser.parsePreset (base, &doc, &list);
    for (const auto& child : data.state)
        EXPECT_NE ((double) child.getProperty ("value"), -12345.0) << child.getProperty ("id").toString();

    // Writing the parsed state again must give the same bytes, so any conversion that loses or
    // changes a value on the way shows up here.
    std::unique_ptr<juce::XmlElement> second (parser.createPresetXml (data.state, &list, { "Tune" }));
    EXPECT_TRUE (writePresetBytes (*second) == bytes);
}

// Scale and Lfo1Destination1 get values far outside their ranges. createPresetXml must still
// return a document without throwing.
TEST (ProductParameters, TextValuesOutsideTheRangeDoNotThrow)
{
    PitchParameterList list;
    PresetParser parser;
    auto state = defaultStateOf (list);
    state.getChildWithProperty ("id", "Scale").setProperty ("value", 99.0, nullptr);
    state.getChildWithProperty ("id", "Lfo1Destination1").setProperty ("value", 9999.0, nullptr);
    std::unique_ptr<juce::XmlElement> xml;
    EXPECT_NO_THROW (xml.reset (parser.createPresetXml (state, &list, {})));
    ASSERT_NE (xml, nullptr);
}
