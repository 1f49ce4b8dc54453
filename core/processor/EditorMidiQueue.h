// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/processor/MidiSplit.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/** MIDI played on the editor's keyboard and wheels, on its way to the audio thread.

    The message thread is the only writer and the audio thread the only reader, so a
    single-producer, single-consumer ring suffices: neither side locks or allocates. A
    full queue refuses new messages rather than blocking the editor. */
class EditorMidiQueue
{
public:
    static constexpr int capacity = 256;

    struct Message
    {
        std::array<uint8_t, 3> bytes {};
        int size = 0;
        int64_t eventTime = 0;
    };

    /** Message thread. Accepts short messages of 1 to 3 bytes; false when refused. */
    bool push (const uint8_t* data, int size, int64_t eventTime) noexcept;

    /** Audio thread. Moves every queued message, oldest first, into the storage and
        fills events with references to them at sample 0, each with the event time it
        was sent with; returns the count. */
    int popAll (std::array<Message, capacity>& storage, std::array<MidiEventRef, capacity>& events) noexcept;

private:
    // The fifo keeps one slot free to tell full from empty.
    juce::AbstractFifo fifo { capacity + 1 };
    std::array<Message, capacity + 1> ring {};
};
