#pragma once

#include "core/params/PitchSlots.h"

/** Where the destination parameters of the seven MIDI performance sources land in each
    voice's list of MIDI source slots.

    Each source has two destination parameters, with an amount after each. Slot s is the
    source's number for its first destination and that number plus 7 for its second.
    Sources, by number: ModWheel 0, Keyboard 1, Slide 2, Pressure 3, NoteOnVelocity 4,
    NoteOffVelocity 5, Dispatch 6. */
namespace MidiSourceSlots
{
constexpr int numSources = PitchSlots::numMidiSources;
constexpr int numSlots = 2 * numSources;
constexpr int firstDestinationIndex = PitchSlots::midiSourceDestination (0, 0);
constexpr int lastDestinationIndex = PitchSlots::midiSourceDestination (numSources - 1, 1);

/** The slot of a destination parameter, or -1 when the index is not one. */
constexpr int slotForIndex (int index) noexcept
{
    if (index < firstDestinationIndex || index > lastDestinationIndex || (index - firstDestinationIndex) % 2 != 0)
        return -1;

    // The parameter list orders the sources ModWheel, Pressure, Slide, NoteOnVelocity,
    // NoteOffVelocity, Keyboard, Dispatch, each with its two destinations in a row.
    constexpr int sourceInListOrder[numSources] = { 0, 3, 2, 4, 5, 1, 6 };
    const int offset = index - firstDestinationIndex;
    const int pair = (offset % PitchSlots::midiSourceStride) / 2;
    return sourceInListOrder[offset / PitchSlots::midiSourceStride] + pair * numSources;
}
} // namespace MidiSourceSlots
