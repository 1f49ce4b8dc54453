// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to every reader of preset and pack files, as a downloaded pack or a
// hand-edited preset would.
#include "presets/CheckedXml.h"
#include "presets/PresetParser.h"

#include <cstddef>
#include <cstdint>

namespace
{
// Builds a small parameter table with three entries: one that lists destination names, one whose
// text is its value rounded to a whole number, and one with a plain range of -20 to 20.
PresetParameterTable makeTable()
{
    std::vector<PresetParameterInfo> infos;
    PresetParameterInfo destination;
    destination.id = "Lfo1Destination1";
    destination.flags = 0x22;
    destination.maximum = 2.0f;
    destination.hasDestinations = true;
    destination.destinationNames = { "None", "Voice1Pitch", "OutputGain" };
    infos.push_back (destination);

    PresetParameterInfo scale;
    scale.id = "Scale";
    scale.flags = 0x22;
    scale.maximum = 6.0f;
    scale.getText = [] (float v) { return juce::String (juce::roundToInt (v)); };
    infos.push_back (scale);

    PresetParameterInfo gain;
    gain.id = "OutputGain";
    gain.minimum = -20.0f;
    gain.maximum = 20.0f;
    infos.push_back (gain);
    return PresetParameterTable (std::move (infos));
}

// Builds the base state the parser starts from: a "Parameters" tree with one PARAM child per table
// id, each holding the value 0.
juce::ValueTree makeState()
{
    juce::ValueTree state ("Parameters");
    for (const char* id : { "Lfo1Destination1", "OutputGain", "Scale" })
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", 0.0, nullptr);
        state.appendChild (child, nullptr);
    }
    return state;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // These are static, so the table, the base state and the parser are built once per process and
    // then reused for every input.
    static const auto table = makeTable();
    static const auto base = makeState();
    static PresetParser parser;

    // Reads exactly size bytes as UTF-8, so the input needs no terminating zero.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    // Input that yields no document stops here and does not reach the parser.
    if (auto document = CheckedXml::makeDocument (text))
    {
        // The state that parsePreset reads from the document is fed straight back into
        // createPresetXml, so the fuzzer drives the reader and the writer together.
        auto result = parser.parsePreset (base, document.get(), table);
        // What was read must write back without trouble.
        std::unique_ptr<juce::XmlElement> xml (parser.createPresetXml (result.state, table, readPresetCategories (document.get())));
        // createPresetXml may return null, and only a real element is written to bytes.
        if (xml != nullptr)
            (void) writePresetBytes (*xml);
        (void) parser.parsePackInfo (document.get());
    }
    // libFuzzer expects 0 here; a fault shows up as a crash or a sanitizer report, not as a return
    // value.
    return 0;
}
