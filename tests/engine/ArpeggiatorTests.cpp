// SPDX-License-Identifier: GPL-3.0-or-later
// Fences arpeggiator faults: wrong note order for a play mode, octave or flag; steps or gates off by a sample; a retriggered note that starts before it ends; random orders that lose or repeat notes.

#include "core/params/PitchSlots.h"
#include "engine/midi/ArpStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using DorvikDSP::Arpeggiator;

namespace
{
// Checks the arpeggiator's step orders, timing and randomness, and checks that the parameters of
// its host-synced stage reach it. ArpFixture holds notes in a NotesState and builds a sequence,
// which sequenceOf reads back step by step. Its playSteps fires one trigger per one-sample block
// and gathers the note-ons. runHostLocked drives an ArpStage from a simulated 120 bpm play head
// through the stage clock into the arpeggiator. It records each note-on and note-off at its
// absolute sample position, so step length, gate, repeat and retrigger order can be compared to
// the sample. These flags are separate bits, so one case can set chord, reverse and
// forward-backward together.
enum Flag
{
    none = 0,
    chord = 1,
    reverseFlag = 2,
    forwardBackward = 4
};

/** The notes of every step of a freshly built sequence (chord steps joined). */
std::vector<std::vector<int>> sequenceOf (Arpeggiator& arp)
{
    // One scratch vector is filled by copyStepNotes for each step and copied into the result. A
    // chord step yields several notes in one inner vector.
    std::vector<std::vector<int>> steps;
    std::vector<int> stepNotes;
    for (int s = 0; s < arp.getNumSequenceSteps(); ++s)
    {
        arp.copyStepNotes (s, stepNotes);
        steps.push_back (stepNotes);
    }
    return steps;
}

// Wraps each note as a one-note step, so orders for modes without chords can be written as a flat
// list.
std::vector<std::vector<int>> singles (std::vector<int> notes)
{
    std::vector<std::vector<int>> steps;
    for (int n : notes)
        steps.push_back ({ n });
    return steps;
}

struct ArpFixture
{
    NotesState held;
    Arpeggiator arp;

    // By default playMode indexes the full play-mode list. A pattern table can be passed instead,
    // and then playMode indexes that table. The arpeggiator is prepared and wired to the held
    // notes before any sequence is built.
    explicit ArpFixture (std::vector<DorvikDSP::ArpPattern> modes = DorvikDSP::arpPlayModeList())
        : arp (std::move (modes))
    {
        arp.prepare (1, 48000.0);
        arp.setInput (&held);
    }

    void hold (std::vector<int> notes, int velocity = 100)
    {
        for (int n : notes)
            held.noteOn (n, velocity, 0, 0);
    }

    /** Triggers one step per one-sample block and collects the notes that start. */
    std::vector<int> playSteps (int steps)
    {
        std::vector<int> played;
        for (int step = 0; step < steps; ++step)
        {
            // A one-sample block with its trigger set advances one step. Records with velocity 0
            // are note-offs and are skipped. The output is acknowledged after each block.
            float trigger[1] = { 1.0f };
            arp.process (trigger, 1);
            for (const auto& r : arp.getOutput().records)
                if (r.velocity > 0)
                    played.push_back (r.note);
            arp.getOutput().clearChanged();
        }
        return played;
    }
};

// Equality compares all three fields, so EXPECT_EQ on vectors checks exact sample positions. The
// stream operator lets the test framework print any mismatch.
struct Event
{
    int64_t sample;
    int note;
    bool on;
    bool operator== (const Event& o) const { return sample == o.sample && note == o.note && on == o.on; }
};

std::ostream& operator<< (std::ostream& os, const Event& e)
{
    return os << (e.on ? "on " : "off ") << e.note << " @" << e.sample;
}

/** Runs an arpeggiator stage host-locked at 120 bpm, 48 kHz, 4 steps per beat and
    collects the output events with absolute sample positions. */
std::vector<Event> runHostLocked (ArpStage& stage, int64_t total, int block = 512)
{
    std::vector<Event> events;
    auto& arp = stage.getArpeggiator();
    arp.hostLocked = true;
    stage.getClock().setHostLocked (true);
    // At 120 bpm and 48 kHz a beat is 24000 samples, so start / 24000 is the play head in beats.
    // With 4 steps per beat, one step is 6000 samples. Each block syncs the stage first; the clock
    // then writes the stage's triggers, which the arpeggiator consumes.
    for (int64_t start = 0; start < total; start += block)
    {
        PlayHeadValues values;
        values.isPlaying = true;
        values.tempo = 120.0;
        values.ppqPosition = (double) start / 24000.0;
        stage.syncToHost (values);
        stage.getClock().process (stage.getTriggers(), block, 0);
        arp.process (stage.getTriggers(), block);
        // 24000 is not a multiple of 512, so the last block runs past total. Events from beyond
        // total are dropped.
        for (const auto& r : arp.getOutput().records)
            if (start + r.sampleOffset < total)
                events.push_back ({ start + r.sampleOffset, r.note, r.velocity != 0 });
        arp.getOutput().clearChanged();
    }
    return events;
}
} // namespace

TEST (Arpeggiator, PlayModesOrderTheHeldNotes)
{
    struct Case
    {
        std::string mode;
        std::vector<int> held; // in the order they are pressed
        int octaves;
        int flags;
        std::vector<std::vector<int>> expected;
    };
    const std::vector<int> five { 60, 62, 64, 65, 67 };
    const std::vector<int> four { 60, 62, 64, 65 };
    // Up with one octave adds the held notes raised by 12. Up & Down does not repeat its end
    // notes, so four notes give six steps. Trance 3 with only two notes falls back to their plain
    // order. Chord Up with two octaves gives three chord steps. Thumb alternates the lowest note
    // with each of the others, including the octave copies.
    const std::vector<Case> cases {
        { "Normal", { 67, 60, 64 }, 0, none, singles ({ 67, 60, 64 }) },
        { "Up", { 64, 67, 60 }, 1, none, singles ({ 60, 64, 67, 72, 76, 79 }) },
        { "Down", four, 0, none, singles ({ 65, 64, 62, 60 }) },
        { "Up & Down", four, 0, none, singles ({ 60, 62, 64, 65, 64, 62 }) },
        { "Down & Up", four, 0, none, singles ({ 65, 64, 62, 60, 62, 64 }) },
        { "Walk Up", five, 0, none, singles ({ 60, 64, 62, 65, 64, 67 }) },
        { "Climb Up", five, 0, none, singles ({ 60, 62, 64, 62, 64, 65, 64, 65, 67 }) },
        { "Trance 3", five, 0, none, singles ({ 60, 62, 64, 60, 62, 65, 60, 62, 67 }) },
        { "Trance 3", { 64, 60 }, 0, none, singles ({ 60, 64 }) },
        { "Converge", five, 0, none, singles ({ 60, 67, 62, 65, 64 }) },
        { "Diverge", five, 0, none, singles ({ 64, 65, 62, 67, 60 }) },
        { "Converge & Diverge", five, 0, none, singles ({ 60, 67, 62, 65, 64, 65, 62, 67 }) },
        { "Pinky", four, 0, none, singles ({ 60, 65, 62, 65, 64, 65 }) },
        { "Pinky", { 62 }, 0, none, singles ({ 62 }) },
        { "Thumb", four, 0, none, singles ({ 60, 62, 60, 64, 60, 65 }) },
        { "Random", { 64, 60, 62 }, 0, none, singles ({ 60, 62, 64 }) },
        { "Up", { 60, 64, 67 }, 2, chord, { { 60, 64, 67 }, { 72, 76, 79 }, { 84, 88, 91 } } },
        { "Normal", { 64, 60, 67 }, 0, chord, { { 64, 60, 67 } } },
        { "Up", { 60, 64, 67 }, 0, reverseFlag, singles ({ 67, 64, 60 }) },
        { "Up", { 60, 64, 67 }, 0, forwardBackward, singles ({ 60, 64, 67, 64 }) },
        { "Down", { 60, 64, 67 }, 0, forwardBackward, singles ({ 67, 64, 60, 64 }) },
        { "Up", { 60, 64, 67 }, 0, reverseFlag | forwardBackward, singles ({ 67, 64, 60, 64 }) },
        { "Thumb", { 60, 64 }, 1, none, singles ({ 60, 64, 60, 72, 60, 76 }) },
    };

    const auto& modes = DorvikDSP::arpPlayModeList();
    for (const auto& c : cases)
    {
        ArpFixture f;
        const auto found = std::find_if (modes.begin(), modes.end(), [&] (const auto& p) { return p.name == c.mode; });
        ASSERT_NE (found, modes.end()) << c.mode;
        // The play mode is the index of the named entry, so the cases can be written by name.
        f.arp.playMode = (int) (found - modes.begin());
        f.arp.octaveRange = c.octaves;
        f.arp.chordMode = (c.flags & chord) != 0;
        f.arp.reverse = (c.flags & reverseFlag) != 0;
        f.arp.forwardBackward = (c.flags & forwardBackward) != 0;
        f.hold (c.held);
        // The sequence is built after the flags are set and the notes are held. It is then read
        // back without playing any step.
        f.arp.buildSequence();
        EXPECT_EQ (sequenceOf (f.arp), c.expected) << c.mode << " octaves " << c.octaves << " flags " << c.flags;
    }
}

TEST (Arpeggiator, TablePatternsOutsideThePlayModes)
{
    struct Case
    {
        std::string pattern;
        int steps;
        std::vector<int> expectedIndices;
    };
    // The held notes are 40, 42, 44 and so on, so the note 40 + 2i stands for index i in ascending
    // order. Reversed with three notes therefore gives 44, 42, 40.
    const std::vector<Case> cases {
        { "Reversed", 3, { 2, 1, 0 } },
        { "Trance 4", 6, { 0, 1, 2, 3, 0, 1, 2, 4, 0, 1, 2, 5 } },
        { "Trance 3 Up", 5, { 0, 1, 2, 0, 2, 3, 0, 3, 4 } },
        { "Trance 4 Up", 7, { 0, 2, 3, 4, 0, 4, 5, 6 } },
        { "Selvani", 5, { 2, 3, 1, 0, 3, 4, 2, 1 } },
        { "Tronbeam", 6, { 0, 1, 0, 1, 3, 1, 4, 2, 5, 3 } },
        { "Continue", 8, { 0, 2, 4, 1, 3, 5, 2, 4, 6, 3, 5, 7 } },
        { "Arvelle", 5, { 0, 4, 2, 4, 1, 4, 3, 4, 2, 4 } },
        { "Gratitude", 5, { 1, 3, 4, 1, 2, 0, 2, 4 } },
        { "Ternarium", 6, { 0, 1, 4, 3, 2, 4, 1, 2, 5, 4, 3, 5, 2, 3 } },
    };
    const auto& table = DorvikDSP::arpPatternTable();
    // The pattern table has 26 entries, while the play-mode list has 16.
    ASSERT_EQ (table.size(), 26u);
    for (const auto& c : cases)
    {
        ArpFixture f (table);
        const auto found = std::find_if (table.begin(), table.end(), [&] (const auto& p) { return p.name == c.pattern; });
        ASSERT_NE (found, table.end()) << c.pattern;
        f.arp.playMode = (int) (found - table.begin());
        for (int k = 0; k < c.steps; ++k)
            f.held.noteOn (40 + 2 * k, 90, 0, 0);
        f.arp.buildSequence();
        std::vector<std::vector<int>> expected;
        for (int index : c.expectedIndices)
            expected.push_back ({ 40 + 2 * index });
        EXPECT_EQ (sequenceOf (f.arp), expected) << c.pattern;
    }
}

TEST (Arpeggiator, PlayModeListMatchesTheChoices)
{
    // The entries must be in this order, because other tests select Random, Random Other and
    // Random Once by their indices 13, 14 and 15.
    const char* names[] = { "Normal", "Up", "Down", "Up & Down", "Down & Up", "Walk Up", "Climb Up", "Trance 3",
                            "Converge", "Diverge", "Converge & Diverge", "Pinky", "Thumb", "Random", "Random Other", "Random Once" };
    const auto& modes = DorvikDSP::arpPlayModeList();
    ASSERT_EQ (modes.size(), 16u);
    for (size_t i = 0; i < modes.size(); ++i)
        EXPECT_EQ (modes[i].name, names[i]);
}

TEST (Arpeggiator, NoHeldNotesGivesAnEmptySequenceAndNoNotes)
{
    ArpFixture f;
    f.arp.buildSequence();
    EXPECT_EQ (f.arp.getNumSequenceSteps(), 0);
    // Only the first trigger is 1 and the rest are zero-initialised. With no notes held, even that
    // trigger must produce no records.
    float triggers[64] = { 1.0f };
    f.arp.process (triggers, 64);
    EXPECT_TRUE (f.arp.getOutput().records.empty());
}

TEST (Arpeggiator, HostLockedStepsAndGateExactToTheSample)
{
    ArpStage stage;
    stage.prepare (48000.0);
    NotesState held;
    held.noteOn (60, 100, 0, 0);
    held.noteOn (64, 100, 0, 0);
    auto& arp = stage.getArpeggiator();
    arp.setInput (&held);
    arp.playMode = 1; // Up
    arp.buildSequence();
    stage.restartArpeggio();

    const auto events = runHostLocked (stage, 6000 * 4);
    EXPECT_EQ (arp.getStepLength(), 6000u);
    // The Up mode alternates the two notes every 6000 samples, and each note ends halfway through
    // its step.
    const std::vector<Event> expected {
        { 0, 60, true },
        { 3000, 60, false },
        { 6000, 64, true },
        { 9000, 64, false },
        { 12000, 60, true },
        { 15000, 60, false },
        { 18000, 64, true },
        { 21000, 64, false },
    };
    EXPECT_EQ (events, expected);
}

TEST (Arpeggiator, RepeatPlaysEachStepThatManyTimes)
{
    ArpStage stage;
    stage.prepare (48000.0);
    NotesState held;
    held.noteOn (60, 100, 0, 0);
    held.noteOn (64, 100, 0, 0);
    auto& arp = stage.getArpeggiator();
    arp.setInput (&held);
    // Repeat 3 plays each note for three steps, so eight steps give 60 three times, 64 three
    // times, then 60 twice. Gate 0.25 ends each note 1500 samples into its 6000-sample step.
    arp.repeat = 3;
    arp.gate = 0.25;
    arp.buildSequence();
    stage.restartArpeggio();

    std::vector<int> onNotes;
    for (const auto& e : runHostLocked (stage, 6000 * 8))
    {
        if (e.on)
        {
            onNotes.push_back (e.note);
            EXPECT_EQ (e.sample % 6000, 0);
        }
        else
        {
            EXPECT_EQ (e.sample % 6000, 1500);
        }
    }
    EXPECT_EQ (onNotes, (std::vector<int> { 60, 60, 60, 64, 64, 64, 60, 60 }));
}

TEST (Arpeggiator, RetriggeredSoundingNoteEndsBeforeItStartsAgain)
{
    ArpStage stage;
    stage.prepare (48000.0);
    NotesState held;
    held.noteOn (62, 100, 0, 0);
    auto& arp = stage.getArpeggiator();
    arp.setInput (&held);
    arp.gate = 1.5; // each note would outlast its step
    arp.buildSequence();
    stage.restartArpeggio();

    const auto events = runHostLocked (stage, 6000 * 3);
    // A gate of 1.5 would end each note 9000 samples after it starts. Instead, the note-off is
    // placed at the same sample as the next note-on and comes before it. The note-off for the last
    // step would fall at 21000, past the 18000 samples run, so it does not appear.
    const std::vector<Event> expected {
        { 0, 62, true },
        { 6000, 62, false },
        { 6000, 62, true },
        { 12000, 62, false },
        { 12000, 62, true },
    };
    EXPECT_EQ (events, expected);
}

TEST (Arpeggiator, RetriggerKeepsTheNewNoteHeldAfterAcknowledgement)
{
    ArpStage stage;
    stage.prepare (48000.0);
    NotesState held;
    held.noteOn (62, 100, 0, 0);
    auto& arp = stage.getArpeggiator();
    // With this flag off, a note that is still sounding keeps its record after clearChanged. That
    // is what the checks after the second block rely on.
    arp.getOutput().clearAllOnAcknowledge = false;
    arp.setInput (&held);
    arp.gate = 1.5;
    arp.buildSequence();
    stage.restartArpeggio();

    float triggers[512] = {};
    triggers[0] = 1.0f;
    arp.process (triggers, 512);
    arp.getOutput().clearChanged();
    triggers[0] = 0.0f;
    triggers[100] = 1.0f; // the next step while the note still sounds
    arp.process (triggers, 512);
    const auto& records = arp.getOutput().records;
    // The three records are the note still sounding from the first block, its note-off, and the
    // new note-on at sample 100.
    ASSERT_EQ (records.size(), 3u);
    EXPECT_EQ (records[1].velocity, 0);
    EXPECT_EQ (records[1].order, records[0].order) << "the note-off names the note it ends";
    arp.getOutput().clearChanged();
    ASSERT_EQ (records.size(), 1u);
    EXPECT_GT (records[0].velocity, 0);
    // Its block is over: handed to the voices again later, it must not hold that later
    // block's events back to sample 100.
    EXPECT_EQ (records[0].sampleOffset, 0);
    EXPECT_TRUE (arp.getOutput().held.contains (62));
}

TEST (Arpeggiator, ChanceDecidesWhetherAStepPlays)
{
    // Chance is in percent. Each run covers 100 steps with a seeded generator. At 100 every step
    // must play, while at 0 the test allows at most three note-ons.
    for (double chance : { 0.0, 100.0 })
    {
        ArpStage stage;
        stage.prepare (48000.0);
        RandomSource random (77);
        NotesState held;
        held.noteOn (60, 100, 0, 0);
        auto& arp = stage.getArpeggiator();
        arp.setRandomSource (random);
        arp.setInput (&held);
        arp.chance = chance;
        arp.buildSequence();
        stage.restartArpeggio();

        int notesOn = 0;
        for (const auto& e : runHostLocked (stage, 6000 * 100))
            notesOn += e.on ? 1 : 0;
        if (chance == 100.0)
            EXPECT_EQ (notesOn, 100);
        else
            EXPECT_LE (notesOn, 3);
    }
}

TEST (Arpeggiator, RandomOrdersArePermutationsOfTheHeldNotes)
{
    const std::vector<int> heldNotes { 60, 62, 64, 65, 67, 69, 71 };
    // The seed is shared and goes up by one on each call, so every rebuild gets a fresh seed. The
    // held notes are already ascending, so comparing the sorted order to them proves that each
    // order is a permutation with no note lost or repeated.
    uint32_t seed = 12345;
    for (const char* mode : { "Random Once", "Random Other" })
    {
        ArpFixture f;
        f.arp.setShuffleSeedSource ([&seed] { return seed++; });
        const auto& modes = DorvikDSP::arpPlayModeList();
        f.arp.playMode = (int) (std::find_if (modes.begin(), modes.end(), [&] (const auto& p) { return p.name == mode; }) - modes.begin());
        f.hold (heldNotes);

        std::set<std::vector<int>> orders;
        for (int pass = 0; pass < 5; ++pass)
        {
            f.arp.buildSequence();
            std::vector<int> order;
            for (const auto& step : sequenceOf (f.arp))
                order.push_back (step.at (0));
            auto sorted = order;
            std::sort (sorted.begin(), sorted.end());
            EXPECT_EQ (sorted, heldNotes) << mode;
            orders.insert (order);
        }
        EXPECT_GT (orders.size(), 1u) << mode << " must shuffle afresh on each rebuild";
    }
}

TEST (Arpeggiator, RandomOtherReshufflesOnEveryPassAndPlaysEachNoteOncePerPass)
{
    ArpFixture f;
    uint32_t seed = 99;
    f.arp.setShuffleSeedSource ([&seed] { return seed++; });
    f.arp.playMode = 14; // Random Other
    f.hold ({ 60, 62, 64, 65, 67 });
    f.arp.buildSequence();
    f.arp.restart();

    // Twenty steps make four passes of five notes. Each pass must be a permutation, and at least
    // two passes must differ.
    const auto played = f.playSteps (20);
    ASSERT_EQ (played.size(), 20u);
    std::set<std::vector<int>> passes;
    for (int pass = 0; pass < 4; ++pass)
    {
        std::vector<int> notes (played.begin() + pass * 5, played.begin() + pass * 5 + 5);
        passes.insert (notes);
        std::sort (notes.begin(), notes.end());
        EXPECT_EQ (notes, (std::vector<int> { 60, 62, 64, 65, 67 })) << "pass " << pass;
    }
    EXPECT_GT (passes.size(), 1u);
}

TEST (Arpeggiator, RandomPicksHeldNotesWithTheSeededGenerator)
{
    std::vector<int> first;
    for (int run = 0; run < 2; ++run)
    {
        ArpFixture f;
        // A new generator with the same seed is made on each run. The 30 picks must include all
        // three notes and be identical on both runs.
        RandomSource random (2024);
        f.arp.setRandomSource (random);
        f.arp.playMode = 13; // Random
        f.hold ({ 60, 64, 67 });
        f.arp.buildSequence();
        f.arp.restart();
        const auto played = f.playSteps (30);
        for (int n : played)
            EXPECT_TRUE (n == 60 || n == 64 || n == 67);
        EXPECT_EQ (std::set<int> (played.begin(), played.end()).size(), 3u);
        if (run == 0)
            first = played;
        else
            EXPECT_EQ (played, first) << "the same seed gives the same picks";
    }
}

TEST (ArpStage, ParametersReachTheArpeggiator)
{
    ArpStage stage;
    stage.mapDefaultParameters();
    int seeds = 0;
    auto& arp = stage.getArpeggiator();
    // The counter shows how many times a shuffled sequence has been built. Switching to Random
    // Once builds it once.
    arp.setShuffleSeedSource ([&seeds] { return (uint32_t) ++seeds; });
    NotesState held;
    held.noteOn (60, 100, 0, 0);
    held.noteOn (64, 100, 0, 0);
    arp.setInput (&held);

    stage.setParameter (PitchSlots::index (PitchSlot::ArpPlayMode), 15.0f); // Random Once
    EXPECT_EQ (arp.playMode, 15);
    EXPECT_EQ (seeds, 1);
    stage.setParameter (PitchSlots::index (PitchSlot::ArpPlayMode), 15.0f);
    EXPECT_EQ (seeds, 1) << "the same play mode does not rebuild";

    // The gate parameter is a percentage. 0 gives the lower limit of 0.01, and 150 gives 1.5.
    stage.setParameter (PitchSlots::index (PitchSlot::ArpGate), 0.0f);
    EXPECT_DOUBLE_EQ (arp.gate, 0.01);
    stage.setParameter (PitchSlots::index (PitchSlot::ArpGate), 150.0f);
    EXPECT_DOUBLE_EQ (arp.gate, 1.5);
    stage.setParameter (PitchSlots::index (PitchSlot::ArpOctaveRange), 2.0f);
    EXPECT_EQ (arp.octaveRange, 2);
    // Two notes over three octave copies give six steps. Chord mode then joins each octave into
    // one step, leaving three.
    EXPECT_EQ (arp.getNumSequenceSteps(), 6);
    stage.setParameter (PitchSlots::index (PitchSlot::ArpRepeat), 3.0f);
    EXPECT_EQ (arp.repeat, 3);
    stage.setParameter (PitchSlots::index (PitchSlot::ArpChordMode), 1.0f);
    EXPECT_TRUE (arp.chordMode);
    EXPECT_EQ (arp.getNumSequenceSteps(), 3);
    stage.setParameter (PitchSlots::index (PitchSlot::ArpReverse), 1.0f);
    EXPECT_TRUE (arp.reverse);
    stage.setParameter (PitchSlots::index (PitchSlot::ArpForwardBackward), 1.0f);
    EXPECT_TRUE (arp.forwardBackward);
    stage.setParameter (PitchSlots::index (PitchSlot::ArpSyncMode), 2.0f);
    EXPECT_EQ (stage.syncMode, 2);
    // This only checks that an index outside the stage's parameters causes no effect or failure.
    stage.setParameter (1000, 1.0f); // not the stage's: ignored
}

TEST (ArpStage, ZeroTempoAndZeroStepsKeepTheLastStepLength)
{
    ArpStage stage;
    stage.prepare (48000.0);
    auto& arp = stage.getArpeggiator();
    arp.hostLocked = true;
    float triggers[64] = {};
    arp.process (triggers, 64);
    // With no host values yet, the step length is 6000 samples at 48 kHz, which matches 120 bpm at
    // 4 steps per beat.
    EXPECT_EQ (arp.getStepLength(), 6000u);

    PlayHeadValues values;
    values.tempo = 0.0;
    stage.syncToHost (values);
    // A tempo of 0 or 0 steps per beat would give no usable step length. The previous length and
    // tempo must stay.
    arp.stepsPerBeat = 0.0;
    arp.process (triggers, 64);
    EXPECT_EQ (arp.getStepLength(), 6000u);
    EXPECT_DOUBLE_EQ (arp.tempo, 120.0);
}

TEST (Arpeggiator, RandomOnceKeepsItsOrderUntilTheNotesChange)
{
    ArpFixture f;
    uint32_t seed = 4242;
    f.arp.setShuffleSeedSource ([&seed] { return seed++; });
    f.arp.playMode = 15; // Random Once
    f.hold ({ 60, 62, 64, 65, 67, 69 });
    f.arp.buildSequence();
    f.arp.restart();

    // Eighteen steps are three passes over six notes. Since the held notes do not change, all
    // three passes must repeat the first shuffled order.
    const auto played = f.playSteps (18);
    ASSERT_EQ (played.size(), 18u);
    const std::vector<int> firstPass (played.begin(), played.begin() + 6);
    EXPECT_EQ (std::vector<int> (played.begin() + 6, played.begin() + 12), firstPass);
    EXPECT_EQ (std::vector<int> (played.begin() + 12, played.end()), firstPass);
}
