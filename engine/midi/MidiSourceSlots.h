// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/params/PitchSlots.h"

/** Where the destination parameters of the seven MIDI performance sources land in each
    voice's list of MIDI source slots, and the one place that orders the sources.

    Each source has two destination parameters, with an amount after each. Slot s is the
    source's number for its first destination and that number plus 7 for its second. */
namespace MidiSourceSlots
{
constexpr int numSources = PitchSlots::numMidiSources;
constexpr int numSlots = 2 * numSources;
constexpr int firstDestinationIndex = PitchSlots::midiSourceDestination (0, 0);
constexpr int lastDestinationIndex = PitchSlots::midiSourceDestination (numSources - 1, 1);

/** The sources by number. */
enum Source
{
    modWheel = 0,
    keyboard,
    slide,
    pressure,
    noteOnVelocity,
    noteOffVelocity,
    dispatch
};

/** The source at each position of the parameter list, which orders them ModWheel,
    Pressure, Slide, NoteOnVelocity, NoteOffVelocity, Keyboard, Dispatch, each with its
    two destinations in a row. */
constexpr int sourceInListOrder[numSources] = { modWheel, pressure, slide, noteOnVelocity, noteOffVelocity, keyboard, dispatch };

/** The slot of a destination parameter, or -1 when the index is not one. */
constexpr int slotForIndex (int index) noexcept
{
    if (index < firstDestinationIndex || index > lastDestinationIndex || (index - firstDestinationIndex) % 2 != 0)
        return -1;

    const int offset = index - firstDestinationIndex;
    const int pair = (offset % PitchSlots::midiSourceStride) / 2;
    return sourceInListOrder[offset / PitchSlots::midiSourceStride] + pair * numSources;
}

/** The amount parameter of a slot (0 .. numSlots - 1). */
constexpr int amountIndexForSlot (int slot) noexcept
{
    int position = 0;
    while (position < numSources - 1 && sourceInListOrder[position] != slot % numSources)
        ++position;
    return PitchSlots::midiSourceAmount (position, slot / numSources);
}

static_assert (amountIndexForSlot (keyboard) == PitchSlots::index (PitchSlot::KeyboardAmount1));
static_assert (amountIndexForSlot (numSources + pressure) == PitchSlots::index (PitchSlot::PressureAmount2));
} // namespace MidiSourceSlots
