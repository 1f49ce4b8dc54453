/*
 * Tracks the arpeggiator's output as an ordered list of note records, where note-offs have
 * velocity 0, plus the set of held notes. addNoteOn and addNoteOff append records and raise
 * changed; the reader then calls clearChanged, which wipes everything or drops only the ended
 * notes' records. A note-off takes the order of its note's latest record, tying it to the note-on
 * it ends.
 */
#include "engine/NotesStateArpeggiatorOut.h"

#include "core/kernel/MidiCurve.h"

#include <algorithm>

void NotesStateArpeggiatorOut::clearChanged()
{
    if (clearAllOnAcknowledge)
    {
        records.clear();
        held.clear();
        sustain = false;
        numEnded = 0;
        changed = false;
        return;
    }

    // Ending a note removes its records up to its note-off; a note-on of the same note
    // that came after it (a retrigger) is a new note and stays held.
    for (int e = 0; e < numEnded; ++e)
    {
        const auto end = ended[(size_t) e];
        bool anyLeft = false;
        for (auto it = records.begin(); it != records.end();)
        {
            // Kept: other notes, and note-ons newer than the note-off. Example: on 60 at order 5,
            // its off, on 60 at order 7: the first two go and 60 stays held.
            if (it->note != end.note || (it->velocity != 0 && it->order > end.order))
            {
                anyLeft = anyLeft || it->note == end.note;
                ++it;
                continue;
            }
            const auto removed = *it;
            it = records.erase (it);
            // When the last record goes, lastNote and lastChannel keep the note removed last.
            if (records.empty())
            {
                lastNote = removed.note;
                lastChannel = removed.channel;
            }
        }
        if (! anyLeft)
            held.erase (end.note);
    }
    numEnded = 0;
    changed = false;
}

void NotesStateArpeggiatorOut::addNoteOn (int note, int velocity, int channel, int sampleOffset)
{
    const int offset = std::clamp (sampleOffset, 0, maxSampleOffset);
    // A second note-on of the same note at the same clamped offset replaces the first.
    records.erase (std::remove_if (records.begin(), records.end(),
                                   [&] (const NoteRecord& r) { return r.note == note && r.sampleOffset == offset && r.velocity != 0; }),
                   records.end());
    // When the list is full the note-on is dropped and held is left untouched.
    if ((int) records.size() >= maxRecords)
        return;

    NoteRecord record;
    record.note = note;
    record.velocity = velocity;
    record.channel = channel;
    record.sampleOffset = offset;
    // Note 60 maps to 0, note 0 to -1 and note 120 to 1, before any skew.
    record.keyPosition = (float) (note - 60) / 60.0f;
    if (keyCurve != nullptr && *keyCurve != 0.0f)
        record.keyPosition = MidiCurve::skew (record.keyPosition, *keyCurve);
    // The dispatch function is given the number of records already present, note-offs included.
    record.dispatchValue = dispatchValueFunction ? dispatchValueFunction ((int) records.size()) : 0.0f;
    if (dispatchCurve != nullptr && *dispatchCurve != 0.0f)
        record.dispatchValue = MidiCurve::skew (record.dispatchValue, *dispatchCurve);
    record.order = nextOrder();

    records.push_back (record);
    held.insert (note);
    changed = true;
}

void NotesStateArpeggiatorOut::addNoteOff (int note, int channel, float keyPosition, float dispatchValue, int sampleOffset)
{
    NoteRecord event;
    event.note = note;
    event.velocity = 0;
    event.channel = channel;
    event.keyPosition = keyPosition;
    event.dispatchValue = dispatchValue;
    event.sampleOffset = std::clamp (sampleOffset, 0, maxSampleOffset);
    event.order = lastOrderOf (note);
    event.released = false;

    // A full list loses the note-off record, but the note is still listed as ended.
    if ((int) records.size() < maxRecords)
        records.push_back (event);
    changed = true;

    if (! clearAllOnAcknowledge && numEnded < maxEnded)
        ended[(size_t) numEnded++] = { note, event.order };
}

int64_t NotesStateArpeggiatorOut::lastOrderOf (int note) const noexcept
{
    // Newest first; 0 when the note has no record.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (it->note == note)
            return it->order;
    return 0;
}
