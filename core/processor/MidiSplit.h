// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace juce
{
class MidiBuffer;
}

/** One MIDI event of the current host block, pointing into the host's buffer. */
struct MidiEventRef
{
    /** A host event's time is taken from its position when the kernel receives it. */
    static constexpr int64_t fromPosition = std::numeric_limits<int64_t>::min();

    const uint8_t* data = nullptr;
    int size = 0;
    int64_t position = 0;
    /** Set for the editor's events: the time they were played. */
    int64_t eventTime = fromPosition;
};

/** A stretch of the host block that starts at 0 or at a note event. */
struct SubBlock
{
    int64_t start = 0;
    int64_t end = 0;
    int firstEvent = 0;
    int numEvents = 0;
};

/** Cuts a host block at its note events so that notes start on their exact sample.

    Storage is reserved up front, so splitting allocates nothing on the audio thread.
    Events positioned at or past the block's end (or before its start) are clamped into
    the block. Events beyond the capacity are dropped rather than allocated, except
    note-offs: room is kept for one per note and channel beyond it. */
class MidiSplitter
{
public:
    explicit MidiSplitter (int maxEvents = 8192);

    /** Splits; the results stay valid until the next call or until the buffer changes.
        The leading events (the editor's MIDI) come first, at sample 0, in their order. */
    void split (const juce::MidiBuffer& midi, int numSamples, const MidiEventRef* leading = nullptr, int numLeading = 0);

    const std::vector<SubBlock>& getSubBlocks() const noexcept { return subBlocks; }
    const std::vector<MidiEventRef>& getEvents() const noexcept { return events; }

    static bool isNoteEvent (const uint8_t* data, int size) noexcept;
    /** A note-off, or a note-on of velocity 0. */
    static bool isNoteOff (const uint8_t* data, int size) noexcept;

    /** Room for note-offs past the capacity: every note of every channel. */
    static constexpr size_t noteOffReserve = 16 * 128;

private:
    DK_OUT_OF_LINE void splitEvents (const juce::MidiBuffer& midi, int numSamples, const MidiEventRef* leading, int numLeading);

    std::vector<SubBlock> subBlocks;
    std::vector<MidiEventRef> events;
    size_t capacity;
};
