// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/Precondition.h"
#include "core/math/MathHelpers.h"

#include <algorithm>
#include <cstdint>
#include <memory>

/** The largest block any unit is ever asked to process in one call. Hosts that send
    longer blocks are cut into pieces of at most this size before they reach a unit. */
constexpr int maxBlockSize = 4096;

/** The shortest block a processor prepares its kernel for: hosts announcing less get
    pieces of this length. A kernel sizes its block storage to it until prepare tells it
    the real length, so construction fills no storage that preparing would replace. Most
    of an instance's memory is block storage, so a host announcing short blocks should
    not pay for long ones. */
constexpr int minimumPreparedBlock = 64;

/** True when the first count samples all hold one value (a settled ramp is a buffer
    of one value): the one rule of the units and the modulation slots alike. Sixteen
    samples at a time (four vector compares, one branch), so a moving buffer stops after
    its first few and a constant one runs without a branch a sample. Out of line: a dozen
    units ask it every block, and one copy of the scan sits in the instruction cache
    where a copy in each caller would take a few lines apiece. */
bool isConstantBuffer (const float* buffer, int64_t count) noexcept;

/** Kept by a buffer's owner beside the buffer: how many of its first samples are known to
    hold one value (0 when nothing is known). A unit asking whether a parameter that stood
    still is constant then reads one word its owner already touched, instead of a buffer
    that nothing else reads before the unit. */
struct SettledSpan
{
    int64_t length = 0;
};

/** One parameter of a unit: a constant for the whole block, or a per-sample buffer. */
struct ParameterValue
{
    float value = 0.0f;
    const float* buffer = nullptr;
    bool useBuffer = false;
    /** The buffer owner's span for the buffer, or null where nobody keeps one. */
    const SettledSpan* settled = nullptr;

    /** The number a unit uses when it needs one value per block. */
    float blockValue() const noexcept { return useBuffer ? buffer[0] : value; }

    /** The value at sample n. */
    float sampleValue (int n) const noexcept { return useBuffer ? buffer[n] : value; }

    /** True when the first count samples all hold one value: a unit can then do its
        per-sample work once. */
    bool isConstantOver (int count) const noexcept { return ! useBuffer || bufferIsConstantOver (count); }

    /** isConstantOver for a buffer: out of line, as a dozen units ask it every block and
        the span's test inlined in each took a few lines of code apiece. */
    bool bufferIsConstantOver (int count) const noexcept;

    void setConstant (float v) noexcept
    {
        value = v;
        buffer = nullptr;
        useBuffer = false;
        settled = nullptr;
    }

    void setBuffer (const float* b) noexcept
    {
        buffer = b;
        useBuffer = b != nullptr;
        settled = nullptr;
    }

    /** A buffer whose owner keeps its settled span (the span outlives the block). */
    void setBuffer (const float* b, const SettledSpan* span) noexcept
    {
        setBuffer (b);
        settled = useBuffer ? span : nullptr;
    }
};

/** The empty parameter record of units without parameters. */
struct ProcessBlockParameters
{
};

/** Base of every signal-processing unit.

    Units are prepared with a channel count and sample rate before their first block,
    may be reset to silence between blocks, and process at most maxBlockSize samples
    in place. Nothing is allocated after prepare. */
class ProcessBlock
{
public:
    ProcessBlock() = default;
    virtual ~ProcessBlock() = default;

    virtual void prepare (int numChannels, double newSampleRate)
    {
        DK_ASSERT (numChannels >= 0);
        channelCount = numChannels;
        sampleRate = newSampleRate;
    }

    virtual void reset() {}

    double getSampleRate() const noexcept { return sampleRate; }
    int getChannelCount() const noexcept { return channelCount; }
    int64_t getBlockSize() const noexcept { return blockSize; }

    /** Times in milliseconds to per-sample steps of a linear segment at this unit's
        sample rate: 1000 / (ms * rate), times held at 0.01 ms or more. */
    void msToStep (const float* ms, float* steps, int len) const noexcept
    {
        DorvikDSP::msToStep (ms, steps, (DorvikDSP::VectorLength) len, (double) (float) sampleRate);
    }

protected:
    double sampleRate = 44100.0;
    int channelCount = 2;
    int64_t blockSize = 64;
};

/** Units that process one channel and keep no per-channel state. */
template <typename Parameters>
class MonoProcessBlock : public ProcessBlock
{
public:
    virtual void process (float* samples, int count, const Parameters* parameters) = 0;
};

/** Units that keep state per channel; called once per channel with the same record. */
template <typename Parameters>
class MultiChannelProcessBlock : public ProcessBlock
{
public:
    virtual void process (float* samples, int count, int channel, const Parameters* parameters) = 0;
};

/** The capacity a BlockBuffer starts with on this thread: the longest block, unless a
    ShortBlockBuffersWhileBuilding is alive here. */
inline thread_local int blockBufferStartCapacity = maxBlockSize;

/** While it lives (or until end()), BlockBuffers built on this thread start at
    minimumPreparedBlock. For an owner that sizes every block buffer it holds when it is
    prepared and processes no longer block before: it then does not zero storage for the
    longest block only for prepare to replace it, which cost each new instance in a host
    megabytes of zeroing and page faults. */
class ShortBlockBuffersWhileBuilding
{
public:
    ShortBlockBuffersWhileBuilding() noexcept : previous (blockBufferStartCapacity) { blockBufferStartCapacity = minimumPreparedBlock; }
    ~ShortBlockBuffersWhileBuilding() { end(); }
    ShortBlockBuffersWhileBuilding (const ShortBlockBuffersWhileBuilding&) = delete;
    ShortBlockBuffersWhileBuilding& operator= (const ShortBlockBuffersWhileBuilding&) = delete;

    void end() noexcept
    {
        if (active)
            blockBufferStartCapacity = previous;
        active = false;
    }

private:
    int previous;
    bool active = true;
};

/** An owned, zero-filled work buffer of one block. */
struct BlockBuffer
{
    BlockBuffer() : samples (new float[(size_t) blockBufferStartCapacity]()), capacity (blockBufferStartCapacity) {}

    float* data() noexcept { return samples.get(); }
    const float* data() const noexcept { return samples.get(); }

    /** Reallocates (zeroed) for blocks of at most newCapacity samples (1..maxBlockSize);
        never on the audio thread. */
    void setCapacity (int64_t newCapacity)
    {
        newCapacity = newCapacity < 1 ? 1 : (newCapacity > maxBlockSize ? maxBlockSize : newCapacity);
        if (newCapacity == capacity)
            return;
        samples.reset (new float[(size_t) newCapacity]());
        capacity = newCapacity;
    }

    std::unique_ptr<float[]> samples;
    int64_t capacity;
};
