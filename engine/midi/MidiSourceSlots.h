#pragma once

/** Where the destination parameters of the seven MIDI performance sources land in each
    voice's list of MIDI source slots.

    Each source has two destination parameters (indices 3, 5, ... 29, with an amount
    after each). Slot s is the source's number for its first destination and that number
    plus 7 for its second. Sources, by number: ModWheel 0, Keyboard 1, Slide 2,
    Pressure 3, NoteOnVelocity 4, NoteOffVelocity 5, Dispatch 6. */
namespace MidiSourceSlots
{
constexpr int numSources = 7;
constexpr int numSlots = 2 * numSources;
constexpr int firstDestinationIndex = 3;
constexpr int lastDestinationIndex = 29;

/** The slot of a destination parameter, or -1 when the index is not one. */
constexpr int slotForIndex (int index) noexcept
{
    if (index < firstDestinationIndex || index > lastDestinationIndex || (index - firstDestinationIndex) % 2 != 0)
        return -1;

    // The parameter list orders the sources ModWheel, Pressure, Slide, NoteOnVelocity,
    // NoteOffVelocity, Keyboard, Dispatch, each with its two destinations in a row.
    constexpr int sourceInListOrder[numSources] = { 0, 3, 2, 4, 5, 1, 6 };
    const int position = (index - firstDestinationIndex) / 2;
    return sourceInListOrder[position / 2] + (position % 2) * numSources;
}
} // namespace MidiSourceSlots
