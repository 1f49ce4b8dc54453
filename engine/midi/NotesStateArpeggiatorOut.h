// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/NotesState.h"

#include <array>
#include <cstdint>

/** The arpeggiator's output: note-on records and note-off events (velocity 0) with their
    sample offsets, which the MIDI voices consume before acknowledging them.

    Acknowledging either forgets everything (clear-all, the state after construction) or
    ends only the notes that the arpeggiator ended during the block; the notes that still
    sound then stand at offset 0, as held from the start of any later block. */
class NotesStateArpeggiatorOut : public NotesState
{
public:
    static constexpr int maxEnded = 1024;

    NotesStateArpeggiatorOut() = default;

    void clearChanged() override;

    /** Adds a note-on at a sample offset. Unlike a held-note list, a note-off event of
        the same note at the same offset stays: a retriggered note must end before it
        starts again. */
    void addNoteOn (int note, int velocity, int channel, int sampleOffset);

    /** Adds a note-off event carrying the given record's identity, and remembers it as
        ended unless everything is cleared on acknowledgement. */
    void addNoteOff (int note, int channel, float keyPosition, float dispatchValue, int sampleOffset);

    /** Order of the last record of a note, or 0 when none. */
    int64_t lastOrderOf (int note) const noexcept;

    bool clearAllOnAcknowledge = true;

    int getNumEnded() const noexcept { return numEnded; }

private:
    struct Ended
    {
        int note = 0;
        int64_t order = 0;
    };

    std::array<Ended, maxEnded> ended {};
    int numEnded = 0;
};
