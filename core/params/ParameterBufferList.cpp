// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/params/ParameterBufferList.h"

#include "core/params/Parameter.h"
#include "core/params/ParameterList.h"

#include <algorithm>
#include <cstring>

void ParameterBufferList::reserveFor (const ParameterList& list)
{
    if (list.getNumSlots() > 0)
        ensureBuffer ((uint64_t) list.getNumSlots() - 1);
    movingRamps.reserve (list.getParameters().size());
}

void ParameterBufferList::ensureBuffer (uint64_t index)
{
    ++changeStamp;
    while (entries.size() <= index)
        entries.emplace_back();
    entryCount = entries.size();
}

void ParameterBufferList::giveCopies (uint64_t index, bool perVoice)
{
    ensureBuffer (index);
    ++changeStamp;
    auto& e = entries[index];
    const size_t count = perVoice ? (size_t) std::clamp<int64_t> (voiceCount, 1, 64) : 1;
    e.copyCount = (int) count;
    e.copies.clear();
    for (size_t c = 0; c < count; ++c)
        e.copies.emplace_back (new float[(size_t) copyCapacity]());
    e.states.reset (new CopyState[count]());
    for (size_t c = 0; c < count; ++c)
        e.states[c].samples = e.copies[c].get();
    e.hasCopies = true;
}

void ParameterBufferList::setCopyCapacity (int64_t samples)
{
    samples = std::clamp<int64_t> (samples, 1, bufferCapacity);
    if (samples == copyCapacity)
        return;

    copyCapacity = samples;
    ++changeStamp;
    for (auto& e : entries)
    {
        for (auto& copy : e.copies)
            copy.reset (new float[(size_t) copyCapacity]());
        // The new copies hold nothing yet: each is filled at its next request.
        if (e.hasCopies)
        {
            e.states.reset (new CopyState[(size_t) e.copyCount]());
            for (size_t c = 0; c < e.copies.size(); ++c)
                e.states[c].samples = e.copies[c].get();
        }
    }
}

void ParameterBufferList::setBlockCapacity (const ParameterList& list, int64_t samples)
{
    setCopyCapacity (samples);
    bool resized = false;
    for (auto* p : list.getParameters())
        if (auto* ramp = p->getRamp(); ramp != nullptr && ramp->getCapacity() != (uint64_t) copyCapacity)
        {
            ramp->setCapacity ((uint64_t) copyCapacity);
            resized = true;
        }
    if (resized)
    {
        // The ramps' old buffers are gone: nothing reads a parameter's samples until its
        // ramp has rendered into the new one.
        for (auto& e : entries)
        {
            e.sharedSettled.length = 0;
            if (e.sharedBuffer != nullptr)
            {
                e.sharedBuffer = nullptr;
                ++e.content;
            }
        }
        renderedLength = -1;
        movingRampsComplete = false;
        ++changeStamp;
    }
}

float* ParameterBufferList::takeSnapshot (Entry& e, size_t c) noexcept
{
    ++changeStamp;
    auto& state = e.states[c];
    float* copy = state.samples;
    // The first request of a block takes the snapshot, unless the copy already holds
    // exactly these samples: taken from the same shared content, long enough, and not
    // modulated since.
    const auto n = std::clamp<int64_t> (blockLength, 0, copyCapacity);
    const bool holds = e.sharedBuffer != nullptr && ! state.written && state.content == e.content && state.length >= n;
    if (! holds)
    {
        if (e.sharedBuffer != nullptr)
            std::memcpy (copy, e.sharedBuffer, sizeof (float) * (size_t) n);
        else
            std::fill (copy, copy + n, 0.0f);
        state.content = e.content;
        state.length = n;
        state.settled.length = e.sharedBuffer != nullptr ? std::min (e.sharedSettled.length, n) : 0;
    }
    state.snapshot = blocksRendered;
    state.written = false;
    return copy;
}

void ParameterBufferList::setSharedBuffer (uint64_t index, const float* buffer, bool changed)
{
    if (changed)
    {
        ensureBuffer (index);
        entries[index].sharedBuffer = buffer;
        ++entries[index].content;
        ++changeStamp;
    }
    if (index < entryCount)
    {
        auto& e = entries[index];
        if (e.sharedBuffer == nullptr && buffer != nullptr)
        {
            e.sharedBuffer = buffer;
            ++e.content;
            ++changeStamp;
        }
    }
}

bool ParameterBufferList::renderRamp (Parameter& p, int64_t count)
{
    auto* ramp = p.getRamp();
    bool changed = false;
    const float* buffer = ramp->render ((uint64_t) count, changed);
    setSharedBuffer ((uint64_t) p.index, buffer, changed);
    // A resting ramp holds its value over the longest block it rendered, this one too. A
    // value that is not a number differs from itself: its buffer never counts as one value.
    if ((uint64_t) p.index < entryCount)
    {
        const float value = ramp->getEndValue();
        entries[(size_t) p.index].sharedSettled.length = buffer != nullptr && value == value ? (int64_t) ramp->getRestingLength() : 0;
    }
    return ! ramp->isResting();
}

void ParameterBufferList::renderRamps (const ParameterList& list, int64_t count, bool targetsMoved)
{
    setBlockLength (count);
    ++blocksRendered;
    writtenThisPiece = false;

    // A resting ramp holds its value over the longest block it rendered, and every ramp
    // renders whenever a block is longer than all before: shorter blocks need only the
    // moving ones.
    if (targetsMoved || count > renderedLength || ! movingRampsComplete)
    {
        renderedLength = std::max (renderedLength, count);
        movingRamps.clear();
        movingRampsComplete = true;
        for (auto* p : list.getParameters())
        {
            if (p->getRamp() == nullptr || ! renderRamp (*p, count))
                continue;
            // A list larger than the reserve is walked whole again next block instead.
            if (movingRamps.size() < movingRamps.capacity())
                movingRamps.push_back (p);
            else
                movingRampsComplete = false;
        }
        return;
    }

    size_t kept = 0;
    for (auto* p : movingRamps)
        if (renderRamp (*p, count))
            movingRamps[kept++] = p;
    movingRamps.resize (kept);
}

int ParameterBufferList::getCopyCount (uint64_t index) const
{
    return index < entryCount ? entries[index].copyCount : 1;
}

bool ParameterBufferList::hasCopies (uint64_t index) const
{
    return index < entryCount && entries[index].hasCopies;
}
