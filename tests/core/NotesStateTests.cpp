// SPDX-License-Identifier: GPL-3.0-or-later
// Fences held-note bookkeeping faults: lost or duplicated records, sustain leaks, wrong last note, racing order numbers.
#include "core/kernel/NotesState.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Copies the held set in iteration order, which these tests expect to be ascending.
std::vector<int> heldNotes (const NotesState& s)
{
    return { s.held.begin(), s.held.end() };
}

// Lists notes in record order, which is the order of the noteOn calls.
std::vector<int> recordNotes (const NotesState& s)
{
    std::vector<int> notes;
    for (const auto& r : s.records)
        notes.push_back (r.note);
    return notes;
}
} // namespace

TEST (NotesState, NoteOnAppendsRecordsAndKeepsHeldSetSorted)
{
    NotesState s;
    // The arguments are note, velocity, channel and sample offset, as the record fields checked
    // below show.
    s.noteOn (64, 100, 0, 0);
    s.noteOn (60, 90, 2, 0);
    s.noteOn (67, 80, 1, 0);

    // Records keep the order in which notes arrived, while the held set is sorted; order numbers
    // rise with each noteOn.
    EXPECT_EQ (recordNotes (s), (std::vector<int> { 64, 60, 67 }));
    EXPECT_EQ (heldNotes (s), (std::vector<int> { 60, 64, 67 }));
    EXPECT_TRUE (s.changed);
    EXPECT_EQ (s.records[1].velocity, 90);
    EXPECT_EQ (s.records[1].channel, 2);
    EXPECT_LT (s.records[0].order, s.records[1].order);
    EXPECT_LT (s.records[1].order, s.records[2].order);
}

TEST (NotesState, SameNoteAtSameOffsetReplacesButOtherOffsetsStay)
{
    NotesState s;
    s.noteOn (60, 100, 0, 0);
    // The same note at the same offset overwrites the velocity in place. At offset 128 it becomes
    // a second record, but the held set still lists 60 once.
    s.noteOn (60, 50, 0, 0);
    ASSERT_EQ (s.records.size(), 1u);
    EXPECT_EQ (s.records[0].velocity, 50);

    s.noteOn (60, 70, 0, 128);
    EXPECT_EQ (s.records.size(), 2u);
    EXPECT_EQ (heldNotes (s), (std::vector<int> { 60 }));
}

TEST (NotesState, SampleOffsetIsClampedToTheBlockRange)
{
    NotesState s;
    s.noteOn (60, 100, 0, -5);
    s.noteOn (61, 100, 0, 100000);
    EXPECT_EQ (s.records[0].sampleOffset, 0);
    // An offset of -5 is raised to 0, and 100000 is lowered to maxSampleOffset.
    EXPECT_EQ (s.records[1].sampleOffset, NotesState::maxSampleOffset);
}

TEST (NotesState, KeyPositionFollowsTheKeyboardCurve)
{
    NotesState s;
    float curve = 0.0f;
    // The curve is read through a pointer at each noteOn, so changing it later affects later
    // notes. With curve 0, note 90 sits at 0.5 and note 120 at 1.0.
    s.keyCurve = &curve;
    s.noteOn (90, 100, 0, 0);
    EXPECT_FLOAT_EQ (s.records.back().keyPosition, 0.5f);

    curve = 0.5f; // bends towards 0
    s.noteOn (90, 100, 0, 10);
    EXPECT_GT (s.records.back().keyPosition, 0.0f);
    EXPECT_LT (s.records.back().keyPosition, 0.5f);

    s.noteOn (120, 100, 0, 0);
    EXPECT_FLOAT_EQ (s.records.back().keyPosition, 1.0f);
}

TEST (NotesState, DispatchValueComesFromTheFunctionThenTheCurve)
{
    NotesState s;
    // With no function set, the value is 0; the comma expression runs noteOn before reading the
    // new record.
    EXPECT_EQ ((s.noteOn (60, 100, 0, 0), s.records.back().dispatchValue), 0.0f);

    std::vector<int> seenCounts;
    s.dispatchValueFunction.context = &seenCounts;
    // The lambda captures nothing, so it converts to a plain function pointer. It records the
    // integer it is passed, and one noteOn calls it once, with 1.
    s.dispatchValueFunction.function = [] (void* c, int n) {
        static_cast<std::vector<int>*> (c)->push_back (n);
        return 0.5f;
    };
    s.noteOn (62, 100, 0, 0);
    EXPECT_EQ (seenCounts, (std::vector<int> { 1 }));
    EXPECT_FLOAT_EQ (s.records.back().dispatchValue, 0.5f);

    float curve = -0.5f; // bends away from 0
    s.dispatchCurve = &curve;
    s.noteOn (64, 100, 0, 0);
    EXPECT_GT (s.records.back().dispatchValue, 0.5f);
}

TEST (NotesState, NoteOffRemovesAndRemembersTheLastNoteWhenEmpty)
{
    NotesState s;
    s.noteOn (60, 100, 3, 0);
    s.noteOn (62, 100, 4, 0);
    // Clearing the flag means the next check sees the flag that noteOff sets.
    s.changed = false;

    s.noteOff (62, false);
    EXPECT_EQ (heldNotes (s), (std::vector<int> { 60 }));
    EXPECT_TRUE (s.changed);
    EXPECT_EQ (s.lastNote, 60) << "the list is not empty yet";

    s.noteOff (60, false);
    EXPECT_TRUE (s.records.empty());
    EXPECT_TRUE (s.held.empty());
    // Once the list empties, lastNote and lastChannel come from the last note to leave: 60 on
    // channel 3.
    EXPECT_EQ (s.lastNote, 60);
    EXPECT_EQ (s.lastChannel, 3);
}

TEST (NotesState, SustainKeepsReleasedNotesUntilThePedalLifts)
{
    NotesState s;
    s.noteOn (60, 100, 0, 0);
    s.noteOn (64, 100, 1, 0);
    s.setSustain (true);
    s.changed = false;

    s.noteOff (60, false);
    ASSERT_EQ (s.records.size(), 2u);
    EXPECT_TRUE (s.records[0].released);
    EXPECT_FALSE (s.records[1].released);
    EXPECT_TRUE (s.held.contains (60));
    EXPECT_FALSE (s.changed) << "under sustain only the released mark changes";

    // Lifting the pedal drops the released records and their held notes, and it sets changed.
    s.setSustain (false);
    EXPECT_EQ (recordNotes (s), (std::vector<int> { 64 }));
    EXPECT_EQ (heldNotes (s), (std::vector<int> { 64 }));
    EXPECT_TRUE (s.changed);
}

TEST (NotesState, ForcedNoteOffIgnoresSustain)
{
    NotesState s;
    s.setSustain (true);
    s.noteOn (60, 100, 0, 0);
    // A forced note-off removes the note at once, even while sustain is down.
    s.noteOff (60, true);
    EXPECT_TRUE (s.records.empty());
    EXPECT_FALSE (s.held.contains (60));
}

TEST (NotesState, ReleasingSustainWithEveryNoteReleasedEmptiesTheList)
{
    NotesState s;
    s.setSustain (true);
    s.noteOn (60, 100, 5, 0);
    // Two records of note 60 sit at different offsets. One noteOff(60) releases both, since
    // lifting the pedal empties the list, and the last note left is 72 on channel 6.
    s.noteOn (60, 100, 5, 64);
    s.noteOn (72, 100, 6, 0);
    s.noteOff (60, false);
    s.noteOff (72, false);
    s.setSustain (false);
    EXPECT_TRUE (s.records.empty());
    EXPECT_TRUE (s.held.empty());
    EXPECT_EQ (s.lastNote, 72);
    EXPECT_EQ (s.lastChannel, 6);
}

TEST (NotesState, ClearAllForgetsEverything)
{
    NotesState s;
    s.noteOn (60, 100, 0, 0);
    s.changed = false;
    // clearAll sets changed, and clearChanged resets it.
    s.clearAll();
    EXPECT_TRUE (s.records.empty());
    EXPECT_TRUE (s.held.empty());
    EXPECT_TRUE (s.changed);
    s.clearChanged();
    EXPECT_FALSE (s.changed);
}

TEST (NotesState, AFullListNeitherGrowsNorLosesWhatItHolds)
{
    NotesState s;
    // The storage pointer is kept before filling. Going 10 records past maxRecords must neither
    // reallocate nor grow the list.
    const auto* storage = s.records.data();
    for (int i = 0; i < NotesState::maxRecords + 10; ++i)
        s.noteOn (i % 128, 100, 0, i / 128);
    EXPECT_EQ ((int) s.records.size(), NotesState::maxRecords);
    EXPECT_EQ (s.records.data(), storage) << "the list reallocated";
}

TEST (NotesState, CopiesAreIndependentAndKeepTheirCapacity)
{
    NotesState a;
    a.noteOn (60, 100, 0, 0);
    // The copy gets its own records and keeps the reserved capacity.
    NotesState b (a);
    b.noteOn (61, 100, 0, 0);
    EXPECT_EQ (a.records.size(), 1u);
    EXPECT_EQ (b.records.size(), 2u);
    EXPECT_GE ((int) b.records.capacity(), NotesState::maxRecords);
}

TEST (HeldNoteSet, InsertEraseContainAnyInt)
{
    HeldNoteSet set;
    // Values outside 0..127, including negative ones, are accepted. insert returns false for a
    // duplicate, and erase returns false for an absent value.
    EXPECT_TRUE (set.insert (140));
    EXPECT_TRUE (set.insert (-3));
    EXPECT_TRUE (set.insert (60));
    EXPECT_FALSE (set.insert (60));
    EXPECT_EQ (std::vector<int> (set.begin(), set.end()), (std::vector<int> { -3, 60, 140 }));
    EXPECT_TRUE (set.erase (60));
    EXPECT_FALSE (set.erase (60));
    EXPECT_FALSE (set.contains (60));
    EXPECT_TRUE (set.contains (140));
}

TEST (NotesState, OrderNumbersStayUniqueAcrossConcurrentInstances)
{
    // Two plug-in instances on two audio threads number their notes at the same time.
    std::vector<int64_t> a, b;
    // Each thread plays its own NotesState. The forced note-off keeps the list from filling, and
    // the sorted union of both threads' order numbers must have no repeats.
    auto play = [] (std::vector<int64_t>& orders) {
        NotesState s;
        for (int i = 0; i < 2000; ++i)
        {
            s.noteOn (i % 100, 100, 0, 0);
            orders.push_back (s.records.back().order);
            s.noteOff (i % 100, true);
        }
    };
    std::thread t1 (play, std::ref (a));
    std::thread t2 (play, std::ref (b));
    t1.join();
    t2.join();

    std::vector<int64_t> all (a);
    all.insert (all.end(), b.begin(), b.end());
    std::sort (all.begin(), all.end());
    EXPECT_EQ (std::adjacent_find (all.begin(), all.end()), all.end()) << "two notes share an order number";
    EXPECT_TRUE (std::is_sorted (a.begin(), a.end()));
}
