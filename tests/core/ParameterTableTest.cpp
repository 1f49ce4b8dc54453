// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a slip in the 207-slot parameter table: a wrong id, kind, range, flag, scale, default, default text, display count or host position.
#include "core/params/PitchParameterList.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Short alias for the unsmoothed flag; the table test expects a slot to be smoothed and to own a
// ramp exactly when this bit is clear.
constexpr int U = ParameterFlag::unsmoothed;
// Short alias for the saved-as-text flag, combined with U in the rows as U | T.
constexpr int T = ParameterFlag::savedAsText;
// A row with this type is expected to have no Parameter at all (getParameter returns nullptr), so
// only its index, id and display count are compared.
constexpr int display = -1; // type of a display-only slot

// One expected slot; EverySlotMatchesTheDescription compares each field against the list's slot
// and, for non-display rows, its Parameter.
struct Expected
{
    int index;
    std::string id;
    // A position k means the parameter must sit at getParameters()[k - 1], as
    // HostParametersComeInHostOrder checks.
    int order; // host position 1..189, 0 for display-only slots
    int type;
    float minimum;
    float maximum;
    int flags;
    // Compared as a float against Parameter::scale, for example 0.001 for QuantizeSpeed and 1/180
    // for the stereo slots.
    float scale;
    float defaultValue;
    std::string defaultText;
    // Compared against the slot's displayValueCount; display-only slots use it for their width,
    // such as 8 for MidiLEDs and 11 for most feedback slots.
    int displayValues;
    // Any string other than "cube" or "sqrt" takes the linear branch, which expects both
    // conversion pointers to be null.
    std::string map = "linear"; // linear, cube or sqrt
};

/** The expected slots, written from the product's parameter description group by group. */
std::vector<Expected> expectedSlots()
{
    std::vector<Expected> e;
    using namespace ParameterType;
    // Rows are aggregate-initialised in field order: index, id, order, type, minimum, maximum,
    // flags, scale, default, default text, display values, then map, which stays "linear" when
    // left out.
    auto add = [&] (Expected row) { e.push_back (std::move (row)); };

    add ({ 0, "DryWet", 109, percent, 0, 100, 0, 1, 100, "100%", 1 });
    add ({ 1, "OutputGain", 108, decibels, -20, 20, 0, 1, 0, "0dB", 1 });
    add ({ 2, "RealTime", 110, onOff, 0, 1, U, 1, 0, "Off", 0 });

    // MIDI sources: { name, first index, orders of Destination1, Amount1, Destination2, Amount2 }
    struct Source
    {
        const char* name;
        int first;
        int orders[4];
    };
    // Each source takes four consecutive indices from first, and its host positions list Amount
    // before Destination: ModWheel holds indices 3 to 6, and ModWheelAmount1 (position 1) comes
    // before ModWheelDestination1 (position 2).
    const Source sources[] = {
        { "ModWheel", 3, { 2, 1, 4, 3 } },
        { "Pressure", 7, { 6, 5, 8, 7 } },
        { "Slide", 11, { 10, 9, 12, 11 } },
        { "NoteOnVelocity", 15, { 14, 13, 16, 15 } },
        { "NoteOffVelocity", 19, { 18, 17, 20, 19 } },
        { "Keyboard", 23, { 22, 21, 24, 23 } },
        { "Dispatch", 27, { 26, 25, 28, 27 } },
    };
    for (const auto& s : sources)
    {
        // Dispatch differs only in its first pair, which defaults to destination 9 (text
        // "MidiPan") at 100%; every other source starts at "None" and 0%.
        const bool dispatch = std::string (s.name) == "Dispatch";
        add ({ s.first, std::string (s.name) + "Destination1", s.orders[0], integer, 0, 72, U, 1,
               dispatch ? 9.0f : 0.0f, dispatch ? "MidiPan" : "None", 0 });
        add ({ s.first + 1, std::string (s.name) + "Amount1", s.orders[1], percent, -100, 100, 0, 1,
               dispatch ? 100.0f : 0.0f, dispatch ? "100%" : "0%", 0 });
        add ({ s.first + 2, std::string (s.name) + "Destination2", s.orders[2], integer, 0, 72, U, 1, 0, "None", 0 });
        add ({ s.first + 3, std::string (s.name) + "Amount2", s.orders[3], percent, -100, 100, 0, 1, 0, "0%", 0 });
    }

    // The curve ranges stay inside -1..1, so their default text drops the leading zero and shows
    // ".00".
    add ({ 31, "ModWheelCurve", 29, plain, -0.98f, 0.98f, U, 1, 0, ".00", 0 });
    add ({ 32, "PressureCurve", 30, plain, -0.98f, 0.98f, U, 1, 0, ".00", 0 });
    add ({ 33, "SlideCurve", 31, plain, -0.98f, 0.98f, U, 1, 0, ".00", 0 });
    // U | T marks a choice that is neither smoothed nor stored as a number; here the default 1
    // reads "Relative".
    add ({ 34, "SlideMode", 32, integer, 0, 1, U | T, 1, 1, "Relative", 0 });
    add ({ 35, "NoteOnVelocityCurve", 33, plain, -0.98f, 0.98f, U, 1, 0, ".00", 0 });
    add ({ 36, "NoteOffVelocityCurve", 34, plain, -0.98f, 0.98f, U, 1, 0, ".00", 0 });
    add ({ 37, "KeyboardCurve", 35, plain, -0.98f, 0.98f, U, 1, 0, ".00", 0 });
    add ({ 38, "DispatchCurve", 36, plain, -0.98f, 0.98f, U, 1, 0, ".00", 0 });
    add ({ 39, "DispatchMode", 37, integer, 0, 2, U | T, 1, 0, "Diverge", 0 });

    const char* feedback[] = { "ModWheel", "Pressure", "Slide", "NoteOnVelocity", "NoteOffVelocity", "Keyboard", "Dispatch" };
    // The seven feedback slots fill indices 40 to 46 with no host position; the first shows 1
    // value and the other six show 11.
    for (int k = 0; k < 7; ++k)
        add ({ 40 + k, std::string (feedback[k]) + "Feedback", 0, display, 0, 0, 0, 0, 0, "", k == 0 ? 1 : 11 });

    add ({ 47, "Scale", 38, integer, 0, 6, U | T, 1, 1, "Major", 0 });
    add ({ 48, "Key", 39, integer, 0, 11, U | T, 1, 0, "C", 0 });
    add ({ 49, "TuneCorrection", 40, integer, 0, 31, U, 1, 0, "0", 0 });
    // QuantizeSpeed is the first cube-mapped slot and the only one here with a scale of 0.001.
    add ({ 50, "QuantizeSpeed", 41, milliseconds, 0, 200, 0, 0.001f, 20, "20ms", 1, "cube" });

    add ({ 51, "ArpState", 82, onOff, 0, 1, U, 1, 0, "Off", 0 });
    add ({ 52, "ArpSyncMode", 84, integer, 0, 2, U | T, 1, 0, "Free", 0 });
    // T without U: saved as text but still smoothed; default 3 indexes "1/16" in the 16-entry
    // ratio list checked in TempoRatiosAndStepRatesDeliverTheirValues.
    add ({ 53, "ArpSyncRate", 86, integer, 0, 15, T, 1, 3, "1/16", 0 });
    add ({ 54, "ArpFreeRate", 85, milliseconds, 20, 4000, 0, 1, 250, "250ms", 0, "cube" });
    add ({ 55, "ArpGroove", 90, plain, 50, 75, 0, 1, 50, "50.0", 0 });
    add ({ 56, "ArpChance", 91, percent, 0, 100, 0, 1, 100, "100%", 0 });
    add ({ 57, "ArpPlayMode", 83, integer, 0, 15, U | T, 1, 0, "Normal", 0 });
    add ({ 58, "ArpReverse", 92, onOff, 0, 1, U, 1, 0, "Off", 0 });
    add ({ 59, "ArpForwardBackward", 93, onOff, 0, 1, U, 1, 0, "Off", 0 });
    add ({ 60, "ArpChordMode", 94, onOff, 0, 1, U, 1, 0, "Off", 0 });
    add ({ 61, "ArpGate", 88, percent, 0, 400, U, 1, 100, "100%", 0 });
    add ({ 62, "ArpOctaveRange", 87, integer, 0, 5, U, 1, 0, "0", 0 });
    add ({ 63, "ArpRepeat", 89, integer, 1, 8, U, 1, 1, "1", 0 });

    // MidiLEDs and MidiMeter sit between the arpeggiator and MIDI voice slots but take no host
    // position.
    add ({ 64, "MidiLEDs", 0, display, 0, 0, 0, 0, 0, "", 8 });
    add ({ 65, "MidiMeter", 0, display, 0, 0, 0, 0, 0, "", 1 });
    add ({ 66, "MidiPolyMode", 95, integer, 0, 1, U | T, 1, 1, "Poly", 0 });
    add ({ 67, "MidiFormant", 97, plain, -12, 12, 0, 1, 0, "0.0", 1 });
    add ({ 68, "MidiStereo", 98, degrees, -180, 180, 0, 1.0f / 180.0f, 0, "0\xc2\xb0", 1 });
    add ({ 69, "MidiPan", 100, plain, -1, 1, 0, 1, 0, "0.0", 1 });
    // Volume uses the sqrt map, which is the only map that appears with decibels in this table.
    add ({ 70, "MidiVolume", 99, decibels, -60, 0, 0, 1, 0, "0dB", 1, "sqrt" });
    add ({ 71, "MidiFilter", 101, plain, 0, 1, 0, 1, 0.5f, "0.5", 1 });
    add ({ 72, "MidiDelay", 102, milliseconds, 0, 200, 0, 1, 0, "0ms", 1, "cube" });
    add ({ 73, "MidiGlide", 96, milliseconds, 0, 1000, 0, 1, 0, "0ms", 1, "cube" });
    add ({ 74, "MidiAttack", 103, milliseconds, 2, 4000, 0, 1, 10, "10ms", 1, "cube" });
    add ({ 75, "MidiDecay", 104, milliseconds, 2, 4000, 0, 1, 100, "100ms", 1, "cube" });
    add ({ 76, "MidiSustain", 105, plain, 0, 1, 0, 1, 1, "1.0", 1 });
    add ({ 77, "MidiRelease", 106, milliseconds, 2, 4000, 0, 1, 20, "20ms", 1, "cube" });
    add ({ 78, "MidiVelocity", 107, percent, 0, 100, U, 1, 0, "0%", 0 });

    // Harmony voices: each voice's eleven slots follow on; host positions move by 10.
    for (int v = 1; v <= 4; ++v)
    {
        // Each voice takes eleven indices: Voice1 79..89, Voice2 90..100, Voice3 101..111, Voice4
        // 112..122; positions move by 10 because the Meter slot has none.
        const int i = 79 + 11 * (v - 1);
        const int o = 10 * (v - 1);
        const std::string n = "Voice" + std::to_string (v);
        // Only Voice1 starts switched on.
        add ({ i, n + "State", 42 + o, onOff, 0, 1, U, 1, v == 1 ? 1.0f : 0.0f, v == 1 ? "On" : "Off", 0 });
        add ({ i + 1, n + "Meter", 0, display, 0, 0, 0, 0, 0, "", 1 });
        add ({ i + 2, n + "PitchShiftingMode", 43 + o, integer, 0, 1, U | T, 1, 0, "Transpose", 0 });
        add ({ i + 3, n + "Pitch", 44 + o, integer, -12, 12, 0, 1, 0, "0", 1 });
        add ({ i + 4, n + "Note", 45 + o, integer, 36, 84, T, 1, 60, "C4", 1 });
        add ({ i + 5, n + "Formant", 46 + o, plain, -12, 12, 0, 1, 0, "0.0", 1 });
        add ({ i + 6, n + "Stereo", 47 + o, degrees, -180, 180, 0, 1.0f / 180.0f, 0, "0\xc2\xb0", 1 });
        // Pan and Volume are swapped in host order compared with slot order: Volume takes 48 + o
        // and Pan 49 + o.
        add ({ i + 7, n + "Pan", 49 + o, plain, -1, 1, 0, 1, 0, "0.0", 1 });
        add ({ i + 8, n + "Volume", 48 + o, decibels, -60, 0, 0, 1, 0, "0dB", 1, "sqrt" });
        add ({ i + 9, n + "Filter", 50 + o, plain, 0, 1, 0, 1, 0.5f, "0.5", 1 });
        add ({ i + 10, n + "Delay", 51 + o, milliseconds, 0, 200, 0, 1, 0, "0ms", 1, "cube" });
    }

    // LFOs: fifteen slots each; host positions move by 14; destination lists 0 and 1.
    for (int l = 1; l <= 2; ++l)
    {
        // Lfo1 fills 123..137 and Lfo2 fills 138..152; positions move by 14 because the Meter slot
        // has none.
        const int i = 123 + 15 * (l - 1);
        const int o = 14 * (l - 1);
        // The highest destination value differs per LFO, so the lists hold 52 and 59 entries, as
        // DestinationChoicesAreSavedAsTextAndNameTheirList checks.
        const float lastDestination = l == 1 ? 51.0f : 58.0f;
        const std::string n = "Lfo" + std::to_string (l);
        add ({ i, n + "State", 111 + o, onOff, 0, 1, U, 1, 0, "Off", 0 });
        add ({ i + 1, n + "SyncMode", 112 + o, integer, 0, 2, U | T, 1, 0, "Free", 0 });
        add ({ i + 2, n + "NoTriplets", 113 + o, onOff, 0, 1, U, 1, 0, "Off", 0 });
        add ({ i + 3, n + "Retrigger", 114 + o, onOff, 0, 1, U, 1, 0, "Off", 0 });
        add ({ i + 4, n + "SyncRate", 115 + o, integer, 0, 20, T, 1, 8, "1/2", 1 });
        add ({ i + 5, n + "TimeOffset", 116 + o, percent, 0, 100, 0, 0.01f, 0, "0%", 1 });
        // FreeRate runs from 0.015625 to 40 with the rate type, whose text is a period: the
        // default 1 reads "1.0s".
        add ({ i + 6, n + "FreeRate", 117 + o, rate, 0.015625f, 40, 0, 1, 1, "1.0s", 1, "cube" });
        add ({ i + 7, n + "Waveform", 120 + o, integer, 0, 5, U, 1, 0, "0", 0 });
        add ({ i + 8, n + "TimeShape", 118 + o, plain, -0.95f, 0.95f, 0, 1, 0, ".00", 1 });
        add ({ i + 9, n + "Smooth", 119 + o, milliseconds, 0, 500, 0, 1, 0, "0ms", 1 });
        add ({ i + 10, n + "Meter", 0, display, 0, 0, 0, 0, 0, "", 1 });
        // As with the MIDI sources, each Amount comes one host position before its Destination.
        add ({ i + 11, n + "Destination1", 122 + o, integer, 0, lastDestination, U, 1, 0, "None", 0 });
        add ({ i + 12, n + "Amount1", 121 + o, percent, -100, 100, 0, 1, 0, "0%", 1 });
        add ({ i + 13, n + "Destination2", 124 + o, integer, 0, lastDestination, U, 1, 0, "None", 0 });
        add ({ i + 14, n + "Amount2", 123 + o, percent, -100, 100, 0, 1, 0, "0%", 1 });
    }

    // The envelope fills 153..161, and its Meter at 154 has no host position.
    add ({ 153, "EnvelopeState", 139, onOff, 0, 1, U, 1, 0, "Off", 0 });
    add ({ 154, "EnvelopeMeter", 0, display, 0, 0, 0, 0, 0, "", 1 });
    add ({ 155, "EnvelopeGain", 140, decibels, -24, 24, 0, 1, 0, "0dB", 1 });
    add ({ 156, "EnvelopeAttack", 141, milliseconds, 1, 1000, 0, 1, 20, "20ms", 1 });
    add ({ 157, "EnvelopeRelease", 142, milliseconds, 50, 1000, 0, 1, 200, "200ms", 1 });
    // Destinations run 0..65, which gives 66 choices.
    add ({ 158, "EnvelopeDestination1", 144, integer, 0, 65, U, 1, 0, "None", 0 });
    add ({ 159, "EnvelopeAmount1", 143, percent, -100, 100, 0, 1, 0, "0%", 1 });
    add ({ 160, "EnvelopeDestination2", 146, integer, 0, 65, U, 1, 0, "None", 0 });
    add ({ 161, "EnvelopeAmount2", 145, percent, -100, 100, 0, 1, 0, "0%", 1 });

    add ({ 162, "SequencerState", 147, onOff, 0, 1, U, 1, 0, "Off", 0 });
    add ({ 163, "SequencerLength", 148, integer, 1, 16, U, 1, 8, "8", 0 });
    add ({ 164, "SequencerMotionMode", 149, integer, 0, 3, U | T, 1, 0, "Sync", 0 });
    add ({ 165, "SequencerLoopMode", 150, onOff, 0, 1, U, 1, 1, "On", 0 });
    add ({ 166, "SequencerGridSnap", 151, onOff, 0, 1, U, 1, 0, "Off", 0 });
    add ({ 167, "SequencerReset", 0, display, 0, 0, 0, 0, 0, "", 1 });
    // No U flag, so this integer is smoothed; default 5 reads "1/4" in the 13-entry step-rate
    // list.
    add ({ 168, "SequencerStepsPerBeat", 153, integer, 0, 12, 0, 1, 5, "1/4", 0 });
    add ({ 169, "SequencerRandomness", 152, percent, 0, 100, 0, 0.01f, 0, "0%", 0 });
    // Step k takes indices 168 + 2k and 169 + 2k, from 170/171 up to 200/201, and its Value comes
    // one host position before its Curve: step 1 Value is at 158 and Curve at 159.
    for (int k = 1; k <= 16; ++k)
    {
        // Steps below 10 are zero-padded, giving SequencerStep01 through SequencerStep16.
        const std::string step = std::string ("SequencerStep") + (k < 10 ? "0" : "") + std::to_string (k);
        add ({ 168 + 2 * k, step + "Curve", 157 + 2 * k, integer, 0, 4, U, 1, 0, "0", 0 });
        add ({ 169 + 2 * k, step + "Value", 156 + 2 * k, plain, 0, 1, U, 1, 0.5f, "0.5", 0 });
    }
    // The sequencer destinations take positions 155 and 157, with their Amounts at 154 and 156,
    // between Randomness (152) and step 1 (158).
    add ({ 202, "SequencerDestination1", 155, integer, 0, 70, U, 1, 0, "None", 0 });
    add ({ 203, "SequencerAmount1", 154, percent, -100, 100, 0, 1, 0, "0%", 0 });
    add ({ 204, "SequencerDestination2", 157, integer, 0, 70, U, 1, 0, "None", 0 });
    add ({ 205, "SequencerAmount2", 156, percent, -100, 100, 0, 1, 0, "0%", 0 });
    // The final index is 206, so the table holds 207 slots.
    add ({ 206, "SequencerFeedback", 0, display, 0, 0, 0, 0, 0, "", 2 });
    return e;
}

// Google Test builds a new fixture for each test, so every test gets a fresh list and a freshly
// built expected table.
class ParameterTable : public ::testing::Test
{
protected:
    PitchParameterList list;
    std::vector<Expected> expected = expectedSlots();
};

// Checks the expected rows before they are used to judge the list, so a typing slip in them
// surfaces on its own.
TEST_F (ParameterTable, ExpectedTableIsItselfComplete)
{
    ASSERT_EQ (expected.size(), 207u);
    std::set<int> indices, orders;
    for (const auto& row : expected)
    {
        indices.insert (row.index);
        if (row.order > 0)
            orders.insert (row.order);
    }
    EXPECT_EQ (indices.size(), 207u);
    // 189 distinct positions whose smallest is 1 and largest is 189 must cover every position from
    // 1 to 189 exactly once.
    EXPECT_EQ (orders.size(), 189u);
    EXPECT_EQ (*orders.begin(), 1);
    EXPECT_EQ (*orders.rbegin(), 189);
}

TEST_F (ParameterTable, EverySlotMatchesTheDescription)
{
    // ASSERT stops the test on a wrong count, because getSlot throws for indices beyond the list.
    ASSERT_EQ (list.getNumSlots(), 207);

    for (const auto& row : expected)
    {
        // Tags every failure in the loop with the slot's id and index.
        SCOPED_TRACE (row.id + " at " + std::to_string (row.index));
        const auto& slot = list.getSlot (row.index);
        EXPECT_EQ (slot.index, row.index);
        EXPECT_EQ (slot.id, row.id);
        EXPECT_EQ (slot.displayValueCount, row.displayValues);
        // The id lookup must lead back to the same index, which catches duplicate or misspelled
        // ids.
        EXPECT_EQ (list.findIndex (row.id), row.index);

        auto* p = list.getParameter (row.index);
        if (row.type == display)
        {
            EXPECT_EQ (p, nullptr);
            continue;
        }
        // ASSERT ends the test instead of dereferencing a null pointer below.
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->type, row.type);
        EXPECT_FLOAT_EQ (p->minimum, row.minimum);
        EXPECT_FLOAT_EQ (p->maximum, row.maximum);
        EXPECT_EQ (p->flags, row.flags);
        EXPECT_FLOAT_EQ (p->scale, row.scale);
        EXPECT_FLOAT_EQ (p->defaultValue, row.defaultValue);
        // The default is checked through its shown text, which also exercises each type's
        // formatting.
        EXPECT_EQ (p->getText (p->defaultValue), row.defaultText);
        // Smoothing and the ramp must both follow the absence of U; a ramp without smoothing, or
        // the reverse, fails here.
        EXPECT_EQ (p->isSmoothed(), (row.flags & U) == 0);
        EXPECT_EQ (p->getRamp() != nullptr, (row.flags & U) == 0);

        // The conversion functions are compared by address, so the right function must be
        // attached, not just one that gives the same numbers.
        if (row.map == "cube")
        {
            EXPECT_EQ (p->toPlain, &cubeToPlain);
            EXPECT_EQ (p->toNormalised, &cubeRootToNormalised);
        }
        else if (row.map == "sqrt")
        {
            EXPECT_EQ (p->toPlain, &sqrtToPlain);
            EXPECT_EQ (p->toNormalised, &squareToNormalised);
        }
        else
        {
            EXPECT_EQ (p->toPlain, nullptr);
            EXPECT_EQ (p->toNormalised, nullptr);
        }
    }
}

TEST_F (ParameterTable, HostParametersComeInHostOrder)
{
    // Maps each host position to the expected id; rows with position 0 are display-only and are
    // skipped.
    std::map<int, std::string> byOrder;
    for (const auto& row : expected)
        if (row.order > 0)
            byOrder[row.order] = row.id;

    const auto& host = list.getParameters();
    ASSERT_EQ (host.size(), 189u);
    for (size_t k = 0; k < host.size(); ++k)
        EXPECT_EQ (host[k]->id, byOrder[(int) k + 1]) << "host position " << k + 1;

    // These spot checks are independent of the expected rows: the first four host parameters
    // interleave Amount before Destination, and DryWet, at position 109, sits at host[108].
    EXPECT_EQ (host[0]->id, "ModWheelAmount1");
    EXPECT_EQ (host[1]->id, "ModWheelDestination1");
    EXPECT_EQ (host[2]->id, "ModWheelAmount2");
    EXPECT_EQ (host[3]->id, "ModWheelDestination2");
    EXPECT_EQ (host[108]->id, "DryWet");
}

TEST_F (ParameterTable, DisplayOnlySlotsAreNotHostParameters)
{
    // These are the feedback slots, MidiLEDs and MidiMeter, the four voice meters, the two LFO
    // meters, the envelope meter, SequencerReset and SequencerFeedback.
    for (int index : { 40, 41, 46, 64, 65, 80, 91, 102, 113, 133, 148, 154, 167, 206 })
    {
        EXPECT_EQ (list.getParameter (index), nullptr) << index;
        // Besides having no Parameter, no host parameter may carry a display-only index.
        for (auto* p : list.getParameters())
            EXPECT_NE (p->index, index);
    }
    EXPECT_EQ (list.getSlot (80).id, "Voice1Meter");
}

TEST_F (ParameterTable, OutOfRangeIndicesAreRejected)
{
    // Indices outside 0..206 throw std::out_of_range, while an unknown id gives -1 instead of
    // throwing.
    EXPECT_THROW (list.getSlot (207), std::out_of_range);
    EXPECT_THROW (list.getSlot (-1), std::out_of_range);
    EXPECT_THROW (list.getParameter (1000), std::out_of_range);
    EXPECT_EQ (list.findIndex ("NoSuchParameter"), -1);
}

TEST_F (ParameterTable, TempoRatiosAndStepRatesDeliverTheirValues)
{
    // Index 53 is ArpSyncRate; entry 3 is 0.0625, matching its default text "1/16".
    auto* arp = list.getParameter (53);
    ASSERT_EQ (arp->valueList.size(), 16u);
    EXPECT_FLOAT_EQ (arp->valueList[3], 0.0625f);
    EXPECT_FLOAT_EQ (arp->valueList.front(), 1.0f / 64.0f);
    EXPECT_FLOAT_EQ (arp->valueList.back(), 4.0f);
    const char* arpTexts[] = { "1/64", "1/32", "1/24", "1/16", "1/12", "1/8", "1/6", "3/16",
                               "1/4", "5/16", "1/3", "3/8", "1/2", "1bar", "2bars", "4bars" };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (arp->getText ((float) i), arpTexts[i]) << i;

    // Index 127 is Lfo1SyncRate, whose 21 values fall from 128 to 1/64; entry 8 is 0.5, matching
    // the default "1/2". Index 142 is Lfo2SyncRate.
    auto* lfo = list.getParameter (127);
    ASSERT_EQ (lfo->valueList.size(), 21u);
    EXPECT_FLOAT_EQ (lfo->valueList[8], 0.5f);
    EXPECT_FLOAT_EQ (lfo->valueList[0], 128.0f);
    EXPECT_FLOAT_EQ (lfo->valueList[20], 1.0f / 64.0f);
    EXPECT_EQ (lfo->getText (0), "128bars");
    EXPECT_EQ (lfo->getText (7), "1bar");
    EXPECT_EQ (lfo->getText (9), "3/8");
    EXPECT_EQ (list.getParameter (142)->getText (8), "1/2");

    // Index 168 is SequencerStepsPerBeat; entry 0 is the value 0 shown as "Off".
    auto* steps = list.getParameter (168);
    const float stepValues[] = { 0, 0.0625f, 0.125f, 0.25f, 0.5f, 1, 2, 3, 4, 6, 8, 16, 32 };
    const char* stepTexts[] = { "Off", "4 bars", "2 bars", "1 bar", "1/2", "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/64", "1/128" };
    ASSERT_EQ (steps->valueList.size(), 13u);
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_FLOAT_EQ (steps->valueList[(size_t) i], stepValues[i]);
        EXPECT_EQ (steps->getText ((float) i), stepTexts[i]);
    }
    // This matches the row for index 168, which has no U flag.
    EXPECT_TRUE (steps->isSmoothed());
}

TEST_F (ParameterTable, RampsAreDiscreteOnlyForWholeNumberIntegers)
{
    // Indices 82/83, 93/94, 104/105 and 115/116 are Pitch and Note of voices 1 to 4.
    for (int index : { 82, 83, 93, 94, 104, 105, 115, 116 }) // voice pitches and notes
        EXPECT_TRUE (list.getParameter (index)->smoothing.isDiscrete()) << index;
    // This set mixes integer-typed slots that index a value list (53, 127, 142, 168) with DryWet,
    // OutputGain and QuantizeSpeed.
    for (int index : { 53, 127, 142, 168, 0, 1, 50 })
        EXPECT_FALSE (list.getParameter (index)->smoothing.isDiscrete()) << index;
}

TEST_F (ParameterTable, RandomiseExclusionsNameTheProtectedParameters)
{
    const auto excluded = list.getRandomiseExclusions();
    // Each of the 43 excluded indices is turned into an id; the set also reaching 43 proves no
    // index is listed twice.
    ASSERT_EQ (excluded.size(), 43u);
    std::set<std::string> ids;
    for (auto index : excluded)
        ids.insert (list.getSlot ((int) index).id);
    for (const char* id : { "Scale", "Key", "TuneCorrection", "QuantizeSpeed", "RealTime", "ModWheelCurve",
                            "SlideMode", "DispatchMode", "MidiVelocity", "DispatchDestination1", "KeyboardAmount2" })
        EXPECT_EQ (ids.count (id), 1u) << id;
    EXPECT_EQ (ids.size(), 43u);
}

TEST_F (ParameterTable, DestinationChoicesAreSavedAsTextAndNameTheirList)
{
    // Pairs of index and list size: Lfo1 (134, 136) has 52 entries, Lfo2 (149, 151) 59, the
    // envelope 66, the sequencer 71 and the MIDI sources (3, 29) 73, one more than each range's
    // maximum.
    const std::pair<int, size_t> choices[] = { { 134, 52 }, { 136, 52 }, { 149, 59 }, { 151, 59 }, { 158, 66 }, { 160, 66 }, { 202, 71 }, { 204, 71 }, { 3, 73 }, { 29, 73 } };
    for (const auto& [index, size] : choices)
    {
        auto* p = list.getParameter (index);
        ASSERT_NE (p->destinationList, nullptr) << index;
        EXPECT_EQ (p->destinationList->size(), size) << index;
        EXPECT_EQ (p->valueNames.size(), size) << index;
        // The table expects only U in these slots' flags, so saved-as-text here cannot come from
        // the T bit alone.
        EXPECT_TRUE (p->isSavedAsText());
    }
    // Index 27 is DispatchDestination1, where value 9 reads "MidiPan"; index 28 is
    // DispatchAmount1, which defaults to 100.
    EXPECT_EQ (list.getParameter (27)->getText (9), "MidiPan");
    EXPECT_EQ (list.getParameter (28)->defaultValue, 100.0f);
}
} // namespace
