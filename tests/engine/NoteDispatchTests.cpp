// SPDX-License-Identifier: GPL-3.0-or-later
// Fences dispatch-spread faults: wrong value sequences, no step-back on note-off, no restart after the last note.
#include "core/kernel/MidiKernel.h"
#include "engine/midi/NoteDispatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Each call builds its own random source, so two calls in random mode give the same sequence.
// Values are drawn with no note presses in between.
std::vector<float> firstValues (int mode, int count)
{
    RandomSource random;
    NoteDispatch d (random);
    d.mode = mode;
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back (d.nextValue());
    return values;
}
} // namespace

TEST (NoteDispatch, SequencesOfEveryMode)
{
    struct Case
    {
        int mode;
        std::vector<float> expected;
    };
    // Diverge walks 0, 0.25, −0.25 and so on out to 1.0; converge walks from ±1 inward. Both
    // repeat after eight values. Modes 3 and −1 give only zeros.
    const std::vector<Case> cases = {
        { NoteDispatch::diverge, { 0.0f, 0.25f, -0.25f, 0.5f, -0.5f, 0.75f, -0.75f, 1.0f, 0.0f, 0.25f } },
        { NoteDispatch::converge, { 1.0f, -1.0f, 0.75f, -0.75f, 0.5f, -0.5f, 0.25f, -0.25f, 1.0f, -1.0f } },
        { 3, std::vector<float> (10, 0.0f) },
        { -1, std::vector<float> (10, 0.0f) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (firstValues (c.mode, 10), c.expected) << "mode " << c.mode;
}

TEST (NoteDispatch, RandomModeSpreadsOverTheWholeRangeFromTheInstanceGenerator)
{
    const auto a = firstValues (NoteDispatch::random, 400);
    const auto b = firstValues (NoteDispatch::random, 400);
    // Two fresh sources give equal sequences.
    EXPECT_EQ (a, b) << "one seed, one sequence: the values come from the kernel's own generator";

    // Every value lies in [−1, 1], and 400 draws must reach beyond both −0.9 and 0.9.
    float lo = 1.0f, hi = -1.0f;
    for (auto v : a)
    {
        ASSERT_GE (v, -1.0f);
        ASSERT_LE (v, 1.0f);
        lo = std::min (lo, v);
        hi = std::max (hi, v);
    }
    EXPECT_LT (lo, -0.9f);
    EXPECT_GT (hi, 0.9f);
}

namespace
{
/** A kernel with just the dispatch hooks wired as the pitch engine wires them. */
class DispatchKernel : public MidiKernel
{
public:
    // Each new note record takes its dispatch value from this kernel's dispatcher.
    DispatchKernel() { notesState.dispatchValueFunction = dispatch.asFunction(); }
    void reset() override {}
    void setParameter (int, float) override {}
    void noteOnReceived (int64_t) override { dispatch.noteOn(); }
    void noteOffReceived (int64_t) override { dispatch.noteOff(); }
    // The sequence restarts only once no note records remain. A note held by the sustain pedal
    // keeps its record until the pedal is released.
    void notesChanged() override
    {
        if (notesState.records.empty())
            dispatch.restart();
    }

    // Status 0x90 is a note-on and 0x80 a note-off on channel 0, here sent with velocities 100 and
    // 0.
    void on (int note) { send (0x90, note, 100); }
    void off (int note) { send (0x80, note, 0); }
    float valueOf (int note) const
    {
        for (const auto& r : notesState.records)
            if (r.note == note)
                return r.dispatchValue;
        // −99 lies outside [−1, 1], so it marks a note that has no record.
        return -99.0f;
    }

    NoteDispatch dispatch { getRandom() };

private:
    void send (uint8_t s, uint8_t a, uint8_t b)
    {
        const uint8_t m[3] = { s, a, b };
        handleMidiMessage (m, 0, 0);
    }
};
} // namespace

TEST (NoteDispatch, DivergeFourNotesInARow)
{
    DispatchKernel k;
    for (int n : { 60, 62, 64, 65 })
        k.on (n);
    EXPECT_EQ (k.valueOf (60), 0.0f);
    EXPECT_EQ (k.valueOf (62), 0.25f);
    EXPECT_EQ (k.valueOf (64), -0.25f);
    EXPECT_EQ (k.valueOf (65), 0.5f);
}

// For both diverge and converge, releasing the newest note steps the counter back one. The next
// note therefore takes the released note's value.
TEST (NoteDispatch, ReleasingTheNewestNoteGivesItsValueToTheNextNote)
{
    for (int mode : { (int) NoteDispatch::diverge, (int) NoteDispatch::converge })
    {
        DispatchKernel k;
        k.dispatch.mode = mode;
        k.on (60);
        k.on (62);
        k.on (64);
        const float released = k.valueOf (64);
        k.off (64);
        k.on (67);
        EXPECT_EQ (k.valueOf (67), released) << "mode " << mode;
    }
}

// Two presses without drawing a value leave the counter at 0. The release steps it back and wraps
// it to 7, whose value in the default diverge sequence is 1.0.
TEST (NoteDispatch, SteppingBackBelowZeroWrapsToTheLastValue)
{
    RandomSource random;
    NoteDispatch d (random);
    d.noteOn();
    d.noteOn();
    d.noteOff(); // counter 0 steps back to 7
    EXPECT_EQ (d.counter, 7);
    EXPECT_EQ (d.nextValue(), 1.0f);
}

TEST (NoteDispatch, TheLastNoteEndingRestartsTheSequence)
{
    DispatchKernel k;
    k.on (60);
    k.on (62);
    k.on (64);
    k.off (60);
    k.off (62);
    k.off (64); // the held count was 1: the counter goes to 0
    k.on (70);
    EXPECT_EQ (k.valueOf (70), 0.0f);
}

TEST (NoteDispatch, RestartWhenTheHeldListEmptiesUnderSustain)
{
    DispatchKernel k;
    // Controller 64 is the sustain pedal. While it is down, released notes keep their records, so
    // no restart happens until the pedal comes up.
    const uint8_t pedalDown[3] = { 0xb0, 64, 127 }, pedalUp[3] = { 0xb0, 64, 0 };
    k.handleMidiMessage (pedalDown, 0, 0);
    k.on (60);
    k.on (62);
    k.off (60);
    k.off (62);
    k.handleMidiMessage (pedalUp, 0, 0);
    // Processing a block is what runs notesChanged, which then finds the record list empty and
    // restarts the sequence.
    k.process (32, 0, 0); // notesChanged sees the empty list
    k.on (65);
    EXPECT_EQ (k.valueOf (65), 0.0f);
}

TEST (NoteDispatch, StrayNoteOffsDoNotDriveTheHeldCountNegative)
{
    RandomSource random;
    NoteDispatch d (random);
    // Releases with no held note leave the held count at 0.
    d.noteOff();
    d.noteOff();
    EXPECT_EQ (d.heldNotes, 0);
    d.noteOn();
    d.nextValue();
    d.nextValue();
    // After one note and two drawn values, releasing the only held note sets the counter to 0
    // instead of stepping it back to 1.
    d.noteOff();
    EXPECT_EQ (d.counter, 0) << "the only held note ended";
}
