// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/processor/MidiSplit.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

MidiSplitter::MidiSplitter (int maxEvents) : capacity ((size_t) maxEvents)
{
    events.reserve (capacity + noteOffReserve);
    // Every sub-block but the first begins at an event.
    subBlocks.reserve (capacity + noteOffReserve + 1);
}

bool MidiSplitter::isNoteOff (const uint8_t* data, int size) noexcept
{
    if (size < 1)
        return false;
    const auto type = data[0] & 0xf0;
    return type == 0x80 || (type == 0x90 && size >= 3 && data[2] == 0);
}

bool MidiSplitter::isNoteEvent (const uint8_t* data, int size) noexcept
{
    if (size < 1)
        return false;
    const auto type = data[0] & 0xf0;
    return type == 0x80 || type == 0x90;
}

void MidiSplitter::split (const juce::MidiBuffer& midi, int numSamples, const MidiEventRef* leading, int numLeading)
{
    subBlocks.clear();
    events.clear();
    subBlocks.push_back ({ 0, numSamples, 0, 0 });

    // Most blocks bring no message: one stretch, and the look at the messages kept out of
    // the code lines every block runs.
    if (numLeading > 0 || midi.cbegin() != midi.cend())
        splitEvents (midi, numSamples, leading, numLeading);
}

void MidiSplitter::splitEvents (const juce::MidiBuffer& midi, int numSamples, const MidiEventRef* leading, int numLeading)
{
    // At sample 0 every event joins the first stretch, notes included.
    for (int i = 0; i < numLeading && events.size() < capacity; ++i)
    {
        events.push_back ({ leading[i].data, leading[i].size, 0, leading[i].eventTime });
        ++subBlocks.back().numEvents;
    }

    const int64_t lastPosition = std::max (0, numSamples - 1);

    for (const auto metadata : midi)
    {
        // Past the cap only note-offs still get in: a dropped note-off would leave its
        // note sounding.
        if (events.size() >= capacity
            && (events.size() >= capacity + noteOffReserve || ! isNoteOff (metadata.data, metadata.numBytes)))
            continue;

        const auto position = std::clamp<int64_t> (metadata.samplePosition, 0, lastPosition);
        auto* current = &subBlocks.back();

        if (isNoteEvent (metadata.data, metadata.numBytes) && position != current->start)
        {
            current->end = position;
            subBlocks.push_back ({ position, numSamples, (int) events.size(), 0 });
            current = &subBlocks.back();
        }

        events.push_back ({ metadata.data, metadata.numBytes, position });
        ++current->numEvents;
    }
}
