// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "core/kernel/ProcessBlock.h"
#include "dsp/DelayBuffer.h"
#include "dsp/DelayReader.h"

#include <memory>
#include <vector>

/** Delay in ms and feedback factor, and how the stored signal is formed. */
struct DelayLineParameters
{
    ParameterValue delayMs;
    ParameterValue feedback;
    /** Store the signal and output only the delayed (wet) signal. */
    bool writeInput = true;
    /** Without feedback, store the delayed signal again instead of the input. */
    bool recirculateWhenNoFeedback = false;
};

/** A per-channel delay of up to about 250 ms with a fractional per-sample delay time and
    optional feedback. The shortest delay is 129 samples (a 0 ms setting). */
class DelayLine : public MultiChannelProcessBlock<DelayLineParameters>
{
public:
    /** Blocks are worked through in chunks no longer than the shortest delay, so every
        sample read has been written before, whatever length the host's blocks have. */
    static constexpr int chunkLength = 64;

    DelayLine();

    void prepare (int numChannels, double newSampleRate) override;

    /** Silences every channel; the positions stay where they are. */
    void reset() override;

    void process (float* samples, int count, int channel, const DelayLineParameters* parameters) override;

    /** process() with one delay for the block, no feedback and the input stored as it
        stands (a voice's delay at rest): the same output, without a parameter record and
        its tests for every chunk. */
    void processSettled (float* samples, int count, int channel, float delayMs);

    /** processSettled() on channels 0 (left) and 1 (right) at once: the same output, with
        the reading worked out once for both where their circles are in step. */
    void processSettledStereo (float* left, float* right, int count, float delayMs);

    /** A hook on the delayed signal before it is fed back; does nothing here. */
    virtual void processDelayed (float* block, int count, int channel) {}

    /** Appends a block to the channel's circle. */
    void writeBlock (const float* block, int count, int channel) noexcept;

    const DelayBuffer* getBuffer (int channel) const noexcept;

    float maxDelayMs = 250.0f;

private:
    void processChunk (float* samples, int count, int offset, int channel, const DelayLineParameters& p);
    /** Whether a chunk of count samples at this one delay may store its input before it
        reads: no tap of the delay reaches what the chunk writes. */
    bool storesFirst (float delayMs, int count, const DelayReader& reader, const DelayBuffer& buffer) const noexcept
    {
        return ! (delayMs * 0.001f * reader.sampleRate > (float) (buffer.length - 68 - count));
    }

    /** processSettled without a look at whether the channels share a circle. */
    void settledChannel (float* samples, int count, int channel, float delayMs);
    /** Gives channel 1 its circle and reader back, as writing them all along would have left
        them; any call that takes one channel alone takes them apart first. */
    void partChannels() noexcept
    {
        if (channelsShared)
            copyFirstChannelToSecond();
    }
    DK_COLD void copyFirstChannelToSecond() noexcept;
    DK_COLD void checkChannelsMatch() noexcept;

    std::vector<std::unique_ptr<DelayBuffer>> channelBuffers;
    std::vector<std::unique_ptr<DelayReader>> readers;
    bool channelsShared = false; // channel 0's circle and reader stand for channel 1's too
    int alikeRun = 0;            // samples both channels have held alike, up to a circle
    std::unique_ptr<float[]> delayedBlock;
    std::unique_ptr<float[]> workBlock;
};
