// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/midi/NoteDispatch.h"

#include <algorithm>

float NoteDispatch::nextValue() noexcept
{
    const int k = counter;
    float value = 0.0f;

    switch (mode)
    {
        case diverge:
        {
            const int n = k + 1;
            value = (float) (n - n % 2) * 0.125f;
            if (n % 2 != 0)
                value = -value;
            break;
        }
        case converge:
        {
            const float s = (k % 2 != 0) ? -1.0f : 1.0f;
            value = s - (float) (k - k % 2) * s * 0.125f;
            break;
        }
        case random:
            value = ((float) randomSource.next() / (float) RandomSource::maxValue - 0.5f) * 2.0f;
            break;
        default:
            break;
    }

    counter = (counter + 1) % sequenceLength;
    return std::clamp (value, -1.0f, 1.0f);
}

void NoteDispatch::noteOff() noexcept
{
    if (heldNotes == 1)
        counter = 0;
    else
        counter = counter > 0 ? counter - 1 : sequenceLength - 1;

    // A note-off for a note that never sounded (a stray velocity-0 note-on) must not
    // push the count below zero: the reset at the last note would never come again.
    heldNotes = std::max (0, heldNotes - 1);
}

DispatchValueFunction NoteDispatch::asFunction() noexcept
{
    DispatchValueFunction f;
    f.context = this;
    f.function = [] (void* context, int) { return static_cast<NoteDispatch*> (context)->nextValue(); };
    return f;
}
