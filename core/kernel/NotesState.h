// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/** One note event: a held note of a NotesState, or a note-on/note-off in an event list
    (velocity 0 marks a note-off there). */
struct NoteRecord
{
    int note = 0;               ///< 0-127
    int velocity = 0;           ///< 1-127; 0 marks a note-off event
    int channel = 0;            ///< 0-15 (MIDI channel 1 is 0)
    float keyPosition = 0.0f;   ///< skew ((note - 60) / 60, keyboard curve)
    float dispatchValue = 0.0f; ///< -1 .. +1
    int sampleOffset = 0;       ///< 0 .. 8192, within the block
    int64_t order = 0;          ///< increases over every note-on of the process
    bool released = false;      ///< let go while sustain was held
};

/** The callable that gives a new note its dispatch value from the number of records.

    A plain function pointer with a context rather than std::function: copying it (the
    arpeggiator's output takes a copy on the audio thread) must never allocate. */
struct DispatchValueFunction
{
    float (*function) (void* context, int numRecords) = nullptr;
    void* context = nullptr;

    explicit operator bool() const noexcept { return function != nullptr; }
    float operator() (int numRecords) const noexcept { return function (context, numRecords); }
};

/** The note numbers that are held, in ascending order, without allocating.

    Any int is accepted (the arpeggiator transposes by octaves beyond 127); a set that is
    full ignores further notes rather than growing on the audio thread. */
class HeldNoteSet
{
public:
    static constexpr int capacity = 512;

    bool insert (int note) noexcept;
    bool erase (int note) noexcept;
    bool contains (int note) const noexcept;
    void clear() noexcept { count = 0; }

    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    const int* begin() const noexcept { return notes.data(); }
    const int* end() const noexcept { return notes.data() + count; }
    int operator[] (int i) const noexcept { return notes[(std::size_t) i]; }

private:
    std::array<int, capacity> notes {};
    int count = 0;
};

/** The held notes of one MIDI stream: the kernel's incoming notes, the arpeggiator's
    output and whatever else hands notes to the MIDI voices.

    Audio thread only. Nothing here allocates after construction: the record list is
    reserved up front and a full list drops further note-ons. */
class NotesState
{
public:
    static constexpr int maxRecords = 1024;
    static constexpr int maxSampleOffset = 8192;

    NotesState();
    NotesState (const NotesState&);
    NotesState& operator= (const NotesState&);
    virtual ~NotesState();

    /** Acknowledges the changes seen so far. */
    virtual void clearChanged();

    /** Adds a note; a record of the same note at the same offset is replaced. */
    void noteOn (int note, int velocity, int channel, int sampleOffset);

    /** Ends a note; under sustain (and not forced) its records are only marked released. */
    void noteOff (int note, bool force);

    /** Sustain pedal; letting it go ends every note that was released under it. */
    void setSustain (bool on);

    /** Forgets every record and held note (all notes off). */
    void clearAll();

    bool hasRecordOnChannel (int channel) const noexcept;

    /** Next value of the note order shared by every NotesState of the process. It is an
        atomic counter: instances on different audio threads number their notes without
        racing, and orders from different lists of one instance never collide. */
    static int64_t nextOrder() noexcept;

    int lastNote = 60;
    int lastChannel = 0;
    bool sustain = false;
    const float* keyCurve = nullptr;
    const float* dispatchCurve = nullptr;
    DispatchValueFunction dispatchValueFunction;
    std::vector<NoteRecord> records;
    HeldNoteSet held;
    bool changed = false;

protected:
    /** Appends a note-on record at an already clamped offset, its key position and dispatch value
        shaped by the curves; a full list drops it. */
    void appendNoteOn (int note, int velocity, int channel, int offset);

    /** Erases every record the predicate picks; when that empties the list, the last record
        erased becomes the last note, so a later retrigger knows what was played. */
    template <typename Predicate>
    void eraseRecordsWhere (Predicate shouldErase)
    {
        for (auto it = records.begin(); it != records.end();)
        {
            if (! shouldErase (*it))
            {
                ++it;
                continue;
            }

            const auto removed = *it;
            it = records.erase (it);
            if (records.empty())
            {
                lastNote = removed.note;
                lastChannel = removed.channel;
            }
        }
    }

private:
    void removeNote (int note);
};
