// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/processor/EditorMidiQueue.h"

#include <algorithm>

bool EditorMidiQueue::push (const uint8_t* data, int size, int64_t eventTime) noexcept
{
    if (data == nullptr || size < 1 || size > 3)
        return false;

    // The returned scope commits the write when it is destroyed at return, so the reader sees the
    // slot only once all its fields are set. A full fifo grants no slot, and the message is
    // refused.
    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 != 1)
        return false;

    auto& message = ring[(size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)];
    // Cleared so that a shorter message leaves no earlier bytes behind.
    message.bytes = {};
    std::copy (data, data + size, message.bytes.begin());
    message.size = size;
    message.eventTime = eventTime;
    return true;
}

int EditorMidiQueue::popAll (std::array<Message, capacity>& storage, std::array<MidiEventRef, capacity>& events) noexcept
{
    // The editor rarely plays: an empty queue needs no read opened and closed.
    const int ready = fifo.getNumReady();
    if (ready == 0)
        return 0;
    int count = 0;
    fifo.read (ready).forEach ([&] (int index) {
        storage[(size_t) count] = ring[(size_t) index];
        const auto& message = storage[(size_t) count];
        // Events point into storage rather than the ring, because the writer may reuse ring slots
        // once this read ends.
        events[(size_t) count] = { message.bytes.data(), message.size, 0, message.eventTime };
        ++count;
    });
    return count;
}
