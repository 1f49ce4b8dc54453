// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/midi/NotesStateArpeggiatorOut.h"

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
        eraseRecordsWhere ([end] (const NoteRecord& r) { return r.note == end.note && (r.velocity == 0 || r.order <= end.order); });
        const bool anyLeft = std::any_of (records.begin(), records.end(),
                                          [end] (const NoteRecord& r) { return r.note == end.note; });
        if (! anyLeft)
            held.erase (end.note);
    }
    numEnded = 0;

    // The voices have played this block's events. A note that still sounds is handed to
    // them again with the next change; its offset belongs to a block that is over, and
    // left as it was it would hold back every event of that later block behind it.
    for (auto& r : records)
        r.sampleOffset = 0;
    changed = false;
}

void NotesStateArpeggiatorOut::addNoteOn (int note, int velocity, int channel, int sampleOffset)
{
    const int offset = std::clamp (sampleOffset, 0, maxSampleOffset);
    records.erase (std::remove_if (records.begin(), records.end(),
                                   [&] (const NoteRecord& r) { return r.note == note && r.sampleOffset == offset && r.velocity != 0; }),
                   records.end());
    appendNoteOn (note, velocity, channel, offset);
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

    if ((int) records.size() < maxRecords)
        records.push_back (event);
    changed = true;

    if (! clearAllOnAcknowledge && numEnded < maxEnded)
        ended[(size_t) numEnded++] = { note, event.order };
}

int64_t NotesStateArpeggiatorOut::lastOrderOf (int note) const noexcept
{
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (it->note == note)
            return it->order;
    return 0;
}
