// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"

#include <cstdint>
#include <memory>
#include <vector>

class Parameter;
class ParameterList;

/** Per-block sample buffers of the smoothed parameters, by parameter index.

    Each block the kernel renders every smoothed parameter's ramp and publishes the
    ramp's buffer here. Modulated parameters also get private copies - one per MIDI
    voice, or a single one - filled from the ramp's buffer at their first request in a
    block, so modulation slots can add to a copy without disturbing the parameter or the
    other voices. Audio thread only, apart from construction and giveCopies. */
class ParameterBufferList
{
public:
    static constexpr int64_t bufferCapacity = 4096;

    ParameterBufferList() = default;
    virtual ~ParameterBufferList() = default;

    /** Creates entries for every slot of a list up front, so no block ever allocates. */
    void reserveFor (const ParameterList& list);

    /** Appends empty entries until one exists for index. */
    void ensureBuffer (uint64_t index);

    /** Gives a parameter its copies: one per voice (voice count of them) or one, each
        of the current copy capacity. */
    void giveCopies (uint64_t index, bool perVoice);

    /** Reallocates every copy (zeroed) for blocks of at most samples (1..bufferCapacity);
        the kernel's processor never hands it a longer block afterwards. Not on the audio
        thread: the copies are most of an instance's memory, and a host that announces
        512-sample blocks needs an eighth of what 4096 would take. */
    void setCopyCapacity (int64_t samples);
    int64_t getCopyCapacity() const noexcept { return copyCapacity; }

    /** The copies and the ramps of the list's parameters, for blocks of at most samples;
        the next block renders every ramp into its new buffer. Not on the audio thread. */
    void setBlockCapacity (const ParameterList& list, int64_t samples);

    /** The buffer to modulate for a parameter and voice: the voice's copy (copy 0 for
        a voice beyond the copies), or the ramp's own buffer for a parameter without
        copies; null when the parameter has never rendered or has no entry. */
    float* getBuffer (uint64_t voice, uint64_t index) noexcept
    {
        ++changeStamp;
        writtenThisPiece = true;
        if (index >= entryCount)
            return nullptr;
        auto& e = entries[index];
        // Readers never write to a parameter's own buffer: only copies are modulated.
        // Whoever is handed one may write, so no span is vouched for any longer.
        if (! e.hasCopies)
        {
            e.sharedSettled.length = 0;
            return const_cast<float*> (e.sharedBuffer);
        }
        const auto c = copyFor (e, voice);
        float* copy = e.states[c].snapshot == blocksRendered ? e.states[c].samples : takeSnapshot (e, c);
        e.states[c].written = true;
        e.states[c].settled.length = 0;
        return copy;
    }

    /** The same buffer for a reader that never writes to it. A copy nobody modulated
        in the last block, of a ramp that stood still, is not copied again. Called many
        times a block: after the first request of a block it is a few loads. */
    const float* readBuffer (uint64_t voice, uint64_t index) noexcept
    {
        const SettledSpan* settled = nullptr;
        return readBuffer (voice, index, settled);
    }

    /** readBuffer, also giving the buffer's settled span: how far it is known to hold one
        value, as long as no writer is handed the buffer later in the block (a writer
        shortens the span to nothing). */
    const float* readBuffer (uint64_t voice, uint64_t index, const SettledSpan*& settled) noexcept
    {
        if (index >= entryCount)
            return nullptr;
        auto& e = entries[index];
        if (! e.hasCopies)
        {
            settled = &e.sharedSettled;
            return e.sharedBuffer;
        }
        const auto c = copyFor (e, voice);
        const auto& state = e.states[c];
        settled = &state.settled;
        // A copy nobody wrote to that was taken from the current samples holds them in any
        // later block too: the reader need not move it on to the block's snapshot.
        if (state.snapshot == blocksRendered || (! state.written && state.content == e.content && state.length >= blockLength))
            return state.samples;
        return takeSnapshot (e, c);
    }

    /** Publishes a ramp's rendered block: the shared buffer, when the ramp wrote new
        values (the copies move on to each block's snapshot in renderRamps). */
    void setSharedBuffer (uint64_t index, const float* buffer, bool changed);

    /** Renders the smoothed parameters' ramps for count samples and publishes them.
        Unless targetsMoved, or the block is longer than any before, only the ramps that
        were still moving render: a resting ramp's buffer already holds its value. */
    void renderRamps (const ParameterList& list, int64_t count, bool targetsMoved = true);

    void setVoiceCount (int64_t count) noexcept { voiceCount = count; }
    int64_t getVoiceCount() const noexcept { return voiceCount; }
    void setBlockLength (int64_t length) noexcept
    {
        if (length != blockLength)
            ++changeStamp;
        blockLength = length;
    }
    int64_t getBlockLength() const noexcept { return blockLength; }

    /** Number of copies of an entry (1 for an entry without copies). */
    int getCopyCount (uint64_t index) const;
    bool hasCopies (uint64_t index) const;

    /** True while a ramp may still glide in the next block (or the moving ones were too
        many to keep track of): until a target is posted again, no other buffer moves. */
    bool hasMovingRamps() const noexcept { return ! movingRamps.empty() || ! movingRampsComplete; }

    /** Moves on whenever a later readBuffer could answer otherwise than an earlier one, or
        take a snapshot: a writer handed a buffer, a snapshot taken, shared samples that
        changed, another block length or capacity. A reader that keeps what it read (the
        buffers and spans, not their samples) may use it again while this stands still,
        if no writer was handed a buffer in the piece before it read (writtenInPiece):
        a copy written after its snapshot would be taken afresh at the next read. */
    uint64_t getChangeStamp() const noexcept { return changeStamp; }
    /** A writer was handed a buffer since this piece's ramps rendered. */
    bool writtenInPiece() const noexcept { return writtenThisPiece; }

private:
    /** What a copy holds: the block it was taken in, the shared content it was taken
        from and how many samples, and whether a writer was handed it since. A line of its
        own: a read looks at most of it, and from the heap's 16-byte places half the states
        straddled two lines. */
    struct alignas (64) CopyState
    {
        float* samples = nullptr; // the copy, owned by its entry; beside its state, so a read touches one line less
        uint64_t snapshot = 0;
        uint64_t content = 0;
        int64_t length = 0;
        bool written = true;
        SettledSpan settled; // of the samples taken, while nobody wrote to them
    };
    static_assert (sizeof (CopyState) == 64, "a copy's state fills one cache line");

    /** One cache line: a block reads a dozen parameters' entries, each long out of the
        cache by then; what a read looks at comes first, the copies' owners last. */
    struct alignas (64) Entry
    {
        const float* sharedBuffer = nullptr;
        std::unique_ptr<CopyState[]> states;
        uint64_t content = 1;      // moves on whenever the shared samples may differ
        SettledSpan sharedSettled; // a resting ramp's buffer holds its value over the block
        int copyCount = 1;
        bool hasCopies = false;
        std::vector<std::unique_ptr<float[]>> copies;
    };
    static_assert (sizeof (Entry) == 64, "an entry fills one cache line");

    static size_t copyFor (const Entry& e, uint64_t voice) noexcept
    {
        return voice < (uint64_t) e.copyCount ? (size_t) voice : 0;
    }

    /** The first request of a block for a copy: brings it up to the block's snapshot. */
    float* takeSnapshot (Entry& e, size_t copy) noexcept;
    bool renderRamp (Parameter& p, int64_t count);

    std::vector<Entry> entries;
    uint64_t entryCount = 0;
    std::vector<Parameter*> movingRamps; // reserved up front; never grows on the audio thread
    bool movingRampsComplete = false;
    int64_t renderedLength = -1; // the longest block rendered so far
    uint64_t blocksRendered = 1; // each block is a new snapshot; a copy never taken holds 0
    int64_t voiceCount = 11;
    int64_t blockLength = 0;
    int64_t copyCapacity = bufferCapacity;
    uint64_t changeStamp = 0;
    bool writtenThisPiece = false;
};
