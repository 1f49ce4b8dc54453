// SPDX-License-Identifier: GPL-3.0-or-later
// Fences slot names that drift from the table: a PitchSlot or a per-voice helper that lands on a slot with another id.
#include "core/params/PitchParameterList.h"
#include "core/params/PitchSlots.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Reads the id string of the slot at a given index, so each check compares against the id the
// table itself holds.
std::string idAt (const ParameterList& list, int index)
{
    return list.getSlot (index).id;
}

// Replaces only the first occurrence of from; if from is absent, find yields npos and
// std::string::replace throws std::out_of_range, so a renamed slot fails the test instead of
// passing unchanged.
std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    text.replace (text.find (from), from.size(), to);
    return text;
}
} // namespace

TEST (PitchSlots, EveryNameIndexesTheSlotWithItsId)
{
    // Each row of DK_PITCH_SLOTS expands to {PitchSlot::X, "X"}, so the enumerator and its spelled
    // name come from the same table row.
    const std::vector<std::pair<PitchSlot, std::string>> names {
#define DK_PITCH_SLOT_NAME_TEXT(id, order, kind, defaultValue, displayValues) { PitchSlot::id, #id },
        DK_PITCH_SLOTS (DK_PITCH_SLOT_NAME_TEXT)
#undef DK_PITCH_SLOT_NAME_TEXT
    };

    PitchParameterList list;
    // These sizes are asserted first so that every index used in the loop below lies within the
    // list.
    ASSERT_EQ (list.getNumSlots(), PitchSlots::numSlots);
    ASSERT_EQ ((int) names.size(), PitchSlots::numSlots);
    ASSERT_EQ ((int) list.getParameters().size(), PitchSlots::numHostParameters);
    for (const auto& [slot, id] : names)
    {
        EXPECT_EQ (idAt (list, PitchSlots::index (slot)), id);
        // If two slots shared an id, findIndex could return only one of their indexes, so at least
        // one of them would fail this check.
        EXPECT_EQ (list.findIndex (id), PitchSlots::index (slot)) << id;
    }
}

TEST (PitchSlots, PerVoiceHelpersLandOnTheNumberedSlot)
{
    PitchParameterList list;
    std::vector<std::pair<int, std::string>> cases; // computed index, id it must have

    // For each Voice1 field and each voice v, the helper must land on the slot whose id is
    // Voice1's with "Voice1" swapped for "Voice{v+1}"; for example, v = 2 with Voice1Pan expects
    // Voice1Pan's id with "Voice3" in its place.
    for (auto field : { PitchSlot::Voice1State, PitchSlot::Voice1Meter, PitchSlot::Voice1PitchShiftingMode,
                        PitchSlot::Voice1Pitch, PitchSlot::Voice1Note, PitchSlot::Voice1Formant, PitchSlot::Voice1Stereo,
                        PitchSlot::Voice1Pan, PitchSlot::Voice1Volume, PitchSlot::Voice1Filter, PitchSlot::Voice1Delay })
        for (int v = 0; v < PitchSlots::numHarmonyVoices; ++v)
            cases.push_back ({ PitchSlots::harmonyVoice (v, field),
                               replaced (idAt (list, PitchSlots::index (field)), "Voice1", "Voice" + std::to_string (v + 1)) });

    // Walks every slot from Lfo1State through Lfo1Amount2 inclusive, so the LFO 1 block must be
    // contiguous in the table; each slot's LFO 2 twin is its id with "Lfo1" swapped for "Lfo2".
    for (int i = PitchSlots::index (PitchSlot::Lfo1State); i <= PitchSlots::index (PitchSlot::Lfo1Amount2); ++i)
        cases.push_back ({ PitchSlots::lfo (1, PitchSlots::at (i)), replaced (idAt (list, i), "Lfo1", "Lfo2") });

    for (int step = 0; step < PitchSlots::numSequencerSteps; ++step)
    {
        char number[8];
        // Steps are numbered from 1 with two zero-padded digits: step 0 gives "01" and step 11
        // gives "12", which fits easily in the 8-byte buffer.
        std::snprintf (number, sizeof (number), "%02d", step + 1);
        cases.push_back ({ PitchSlots::stepCurve (step), "SequencerStep" + std::string (number) + "Curve" });
        cases.push_back ({ PitchSlots::stepValue (step), "SequencerStep" + std::string (number) + "Value" });
    }

    // The names follow source index order, and the array must hold at least numMidiSources entries
    // for the loop below.
    const char* sources[] = { "ModWheel", "Pressure", "Slide", "NoteOnVelocity", "NoteOffVelocity", "Keyboard", "Dispatch" };
    for (int source = 0; source < PitchSlots::numMidiSources; ++source)
        for (int pair = 0; pair < 2; ++pair)
        {
            // Pair 0 takes the suffix "1" and pair 1 takes "2".
            const auto n = std::to_string (pair + 1);
            cases.push_back ({ PitchSlots::midiSourceDestination (source, pair), sources[source] + std::string ("Destination") + n });
            cases.push_back ({ PitchSlots::midiSourceAmount (source, pair), sources[source] + std::string ("Amount") + n });
        }

    for (auto first : { PitchSlot::Lfo1Destination1, PitchSlot::Lfo2Amount1, PitchSlot::EnvelopeDestination1,
                        PitchSlot::EnvelopeAmount1, PitchSlot::SequencerDestination1, PitchSlot::SequencerAmount1 })
    {
        auto id = idAt (list, PitchSlots::index (first));
        // Requires each listed first id to end in '1'; for example, Lfo2Amount1 becomes
        // Lfo2Amount2.
        id.back() = '2'; // ...Destination1 -> ...Destination2
        cases.push_back ({ PitchSlots::second (first), id });
    }

    for (const auto& [index, id] : cases)
        EXPECT_EQ (idAt (list, index), id) << "index " << index;
}
