// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/NotesState.h"
#include "core/math/RandomSource.h"

/** The dispatch value that each new note gets, and the counters behind it.

    Every note-on takes the next value of the chosen sequence; a note-off steps the
    sequence back so that the next note gets the released note's value again, and the
    sequence starts over when the last note ends. Audio thread only. */
class NoteDispatch
{
public:
    enum Mode
    {
        diverge = 0,  ///< 0, +0.25, -0.25, +0.5, -0.5, +0.75, -0.75, +1
        converge = 1, ///< +1, -1, +0.75, -0.75, +0.5, -0.5, +0.25, -0.25
        random = 2
    };

    static constexpr int sequenceLength = 8;

    explicit NoteDispatch (RandomSource& source) noexcept : randomSource (source) {}

    /** The value for the next note; advances the counter. */
    float nextValue() noexcept;

    /** The notes' hooks. */
    void noteOn() noexcept { ++heldNotes; }
    void noteOff() noexcept;

    /** The last held note is gone: the sequence starts over. */
    void restart() noexcept { counter = 0; }

    /** The dispatch-value function of a NotesState, bound to this object. */
    DispatchValueFunction asFunction() noexcept;

    int mode = diverge;
    int counter = 0;   ///< 0 .. 7
    int heldNotes = 0; ///< note-ons minus note-offs, never below 0

private:
    RandomSource& randomSource;
};
