// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "presets/PresetParameterTable.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdlib>

namespace PresetFixtures
{
/** A small parameter table with one parameter of each kind the preset format treats apart. */
inline PresetParameterTable makeTable()
{
    // Parameters are added in id order, the same order makeState callers use, and the table is
    // built from the finished vector at the end.
    std::vector<PresetParameterInfo> infos;

    // A destination parameter that has no getText: a saved text is matched against
    // destinationNames, so "OutputGain" reads back as index 2 and a name that is not listed leaves
    // the base value. The maximum of 2 matches the last index.
    PresetParameterInfo destination;
    destination.id = "Lfo1Destination";
    destination.flags = 0x22;
    destination.maximum = 2.0f;
    destination.hasDestinations = true;
    destination.destinationNames = { "None", "Voice1Pitch", "OutputGain" };
    infos.push_back (destination);

    // Gain has a getText (5.6 rounds to 6 and gives "6dB"), but PresetReader.TextValues expects
    // the string "6dB" under this key to leave the value unchanged.
    PresetParameterInfo gain;
    gain.id = "OutputGain";
    gain.minimum = -24.0f;
    gain.maximum = 24.0f;
    gain.getText = [] (float v) { return juce::String (juce::roundToInt (v)) + "dB"; };
    infos.push_back (gain);

    // A choice parameter: getText rounds the value, clamps it to 0..2 and picks a letter. For
    // example, 1.4 gives "B" and 7 clamps to 2 and gives "C". A saved "B" reads back as 1, while
    // "b" matches nothing.
    PresetParameterInfo scale;
    scale.id = "ScaleMode";
    scale.flags = 0x22;
    scale.maximum = 2.0f;
    scale.getText = [] (float v) {
        const char* names[] = { "A", "B", "C" };
        return juce::String (names[juce::jlimit (0, 2, juce::roundToInt (v))]);
    };
    infos.push_back (scale);

    // Five plain numeric parameters. Their wide range keeps the golden values such as 1e6 and -12
    // inside the limits, and getText prints one decimal.
    for (const char* id : { "Voice1Pitch", "Voice1Volume", "Voice2Delay", "Voice2Pan", "Voice2Pitch" })
    {
        PresetParameterInfo plain;
        plain.id = id;
        plain.minimum = -1.0e7f;
        plain.maximum = 1.0e7f;
        plain.getText = [] (float v) { return juce::String (v, 1); };
        infos.push_back (plain);
    }
    return PresetParameterTable (std::move (infos));
}

/** A parameter state of the shape the host's parameter state has: one PARAM per id, in id order. */
inline juce::ValueTree makeState (std::initializer_list<std::pair<const char*, double>> values)
{
    // Each PARAM child carries the "id" and "value" properties that valueOf and the parser look
    // up. Children keep the order of the list, and nullptr means no undo manager records the
    // changes.
    juce::ValueTree state ("Parameters");
    for (const auto& [id, value] : values)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        state.appendChild (child, nullptr);
    }
    return state;
}

// Values that exercise every number form the writer has: whole numbers, 0.5, the six-digit
// rounding of 0.1234567 to "0.123457", and 1e6 written as "1e+06".
inline juce::ValueTree makeGoldenState()
{
    return makeState ({ { "Lfo1Destination", 1.0 },
                        { "OutputGain", 0.5 },
                        { "ScaleMode", 1.0 },
                        { "Voice1Pitch", -12.0 },
                        { "Voice1Volume", 0.1234567 },
                        { "Voice2Delay", 1000000.0 },
                        { "Voice2Pan", 0.0 },
                        { "Voice2Pitch", 250.0 } });
}

// Every value is 0 except Voice1Volume at 1.0. A key that a preset leaves out can therefore be
// seen coming from these defaults rather than from an earlier preset.
inline juce::ValueTree makeDefaultState()
{
    return makeState ({ { "Lfo1Destination", 0.0 },
                        { "OutputGain", 0.0 },
                        { "ScaleMode", 0.0 },
                        { "Voice1Pitch", 0.0 },
                        { "Voice1Volume", 1.0 },
                        { "Voice2Delay", 0.0 },
                        { "Voice2Pan", 0.0 },
                        { "Voice2Pitch", 0.0 } });
}

// If no child has this id, getChildWithProperty returns an invalid tree, and the cast yields 0
// rather than failing. A misspelt id therefore looks like a zero value.
inline double valueOf (const juce::ValueTree& state, const char* id)
{
    return (double) state.getChildWithProperty ("id", id).getProperty ("value");
}

inline juce::File testData (const juce::String& relative)
{
    // The environment variable takes precedence. Without it, the search walks from the working
    // directory up to the filesystem root and takes the first tests/data folder it finds.
    if (const char* root = std::getenv ("DK_TEST_DATA"))
        return juce::File (root).getChildFile (relative);
    // Run by hand from somewhere inside the checkout: look upwards for the data folder.
    for (auto dir = juce::File::getCurrentWorkingDirectory(); ! dir.isRoot(); dir = dir.getParentDirectory())
        if (dir.getChildFile ("tests/data").isDirectory())
            return dir.getChildFile ("tests/data").getChildFile (relative);
    // An empty File when nothing is found. Callers assert existsAsFile and print the path, so a
    // missing data folder fails loudly instead of silently comparing against nothing.
    return {};
}
} // namespace PresetFixtures
