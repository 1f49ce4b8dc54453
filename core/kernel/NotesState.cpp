// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/kernel/NotesState.h"

#include "core/kernel/MidiCurve.h"

#include <algorithm>
#include <atomic>

namespace
{
// Starts at 1 and is shared by every NotesState, so each note-on gets an order larger than any
// handed out before it in the process.
std::atomic<int64_t> noteOrderCounter { 1 };
}

//==============================================================================
bool HeldNoteSet::insert (int note) noexcept
{
    const auto* first = notes.data();
    // A binary search over the sorted prefix finds where the note belongs; a duplicate or a full
    // set leaves the set unchanged and returns false.
    auto* position = std::lower_bound (notes.data(), notes.data() + count, note);
    if (position != notes.data() + count && *position == note)
        return false;
    if (count == capacity)
        return false;

    const auto index = position - first;
    // Shifts the tail one slot right to open the gap, which stays inside the array because count
    // is below capacity here; e.g. inserting 50 into {40, 60} gives index 1, moves 60 to slot 2
    // and puts 50 in slot 1.
    std::move_backward (notes.data() + index, notes.data() + count, notes.data() + count + 1);
    notes[(size_t) index] = note;
    ++count;
    return true;
}

bool HeldNoteSet::erase (int note) noexcept
{
    auto* end = notes.data() + count;
    auto* position = std::lower_bound (notes.data(), end, note);
    if (position == end || *position != note)
        return false;
    // Closes the gap by moving the tail left; the stale last slot lies beyond count and is never
    // read.
    std::move (position + 1, end, position);
    --count;
    return true;
}

bool HeldNoteSet::contains (int note) const noexcept
{
    return std::binary_search (notes.data(), notes.data() + count, note);
}

//==============================================================================
NotesState::NotesState()
{
    records.reserve ((size_t) maxRecords);
}

NotesState::NotesState (const NotesState& other)
{
    // Reserves before assigning, so the copy also has room for maxRecords and its later note-ons
    // never allocate.
    records.reserve ((size_t) maxRecords);
    *this = other;
}

NotesState& NotesState::operator= (const NotesState& other)
{
    if (this == &other)
        return *this;

    lastNote = other.lastNote;
    lastChannel = other.lastChannel;
    sustain = other.sustain;
    keyCurve = other.keyCurve;
    dispatchCurve = other.dispatchCurve;
    dispatchValueFunction = other.dispatchValueFunction;
    // assign keeps the reserved storage; both lists have the same capacity.
    records.assign (other.records.begin(), other.records.end());
    held = other.held;
    changed = other.changed;
    return *this;
}

NotesState::~NotesState() = default;

void NotesState::clearChanged()
{
    changed = false;
}

int64_t NotesState::nextOrder() noexcept
{
    return noteOrderCounter.fetch_add (1, std::memory_order_relaxed);
}

void NotesState::noteOn (int note, int velocity, int channel, int sampleOffset)
{
    // An offset outside 0 .. maxSampleOffset is clamped first; then any record of the same note at
    // that offset is dropped, so the new one replaces it.
    const int offset = std::clamp (sampleOffset, 0, maxSampleOffset);
    records.erase (std::remove_if (records.begin(), records.end(),
                                   [&] (const NoteRecord& r) { return r.note == note && r.sampleOffset == offset; }),
                   records.end());

    appendNoteOn (note, velocity, channel, offset);
}

void NotesState::appendNoteOn (int note, int velocity, int channel, int offset)
{
    // A full list keeps what it holds: growing would allocate on the audio thread.
    if ((int) records.size() >= maxRecords)
        return;

    NoteRecord record;
    record.note = note;
    record.velocity = velocity;
    record.channel = channel;
    record.sampleOffset = offset;

    // The key position is linear around note 60: note 60 gives 0, note 0 gives -1 and note 120
    // gives +1.
    record.keyPosition = (float) (note - 60) / 60.0f;
    if (keyCurve != nullptr && *keyCurve != 0.0f)
        record.keyPosition = MidiCurve::skew (record.keyPosition, *keyCurve);

    // The dispatch function sees the number of records before this one is appended; without a
    // function the value is 0.
    record.dispatchValue = dispatchValueFunction ? dispatchValueFunction ((int) records.size()) : 0.0f;
    if (dispatchCurve != nullptr && *dispatchCurve != 0.0f)
        record.dispatchValue = MidiCurve::skew (record.dispatchValue, *dispatchCurve);

    record.order = nextOrder();
    records.push_back (record);
    held.insert (note);
    changed = true;
}

void NotesState::removeNote (int note)
{
    eraseRecordsWhere ([note] (const NoteRecord& r) { return r.note == note; });
    held.erase (note);
    changed = true;
}

void NotesState::noteOff (int note, bool force)
{
    // Under sustain the records stay and are only marked released; releasing the pedal through
    // setSustain removes them later.
    if (sustain && ! force)
    {
        for (auto& r : records)
            if (r.note == note)
                r.released = true;
        return;
    }
    removeNote (note);
}

void NotesState::setSustain (bool on)
{
    sustain = on;
    if (on)
        return;

    // Collect first: ending a note removes records from the list being scanned.
    std::array<int, maxRecords> ended {};
    // ended has room for every distinct note, since the record list never holds more than
    // maxRecords.
    int numEnded = 0;
    // Each released note is listed once, even when several records hold it.
    for (const auto& r : records)
        if (r.released && std::find (ended.begin(), ended.begin() + numEnded, r.note) == ended.begin() + numEnded)
            ended[(size_t) numEnded++] = r.note;

    for (int i = 0; i < numEnded; ++i)
        removeNote (ended[(size_t) i]);
    changed = true;
}

void NotesState::clearAll()
{
    // clear keeps the reserved capacity; lastNote and lastChannel keep their values.
    records.clear();
    held.clear();
    changed = true;
}

bool NotesState::hasRecordOnChannel (int channel) const noexcept
{
    return std::any_of (records.begin(), records.end(), [channel] (const NoteRecord& r) { return r.channel == channel; });
}
