// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/DelayLine.h"

#include "core/kernel/Precondition.h"
#include "core/math/MathHelpers.h"

#include <algorithm>
#include <cstring>

DelayLine::DelayLine()
    : delayedBlock (new float[chunkLength]()), workBlock (new float[chunkLength]())
{
}

void DelayLine::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);

    channelBuffers.clear();
    readers.clear();

    for (int c = 0; c < numChannels; ++c)
    {
        auto buffer = std::make_unique<DelayBuffer>();
        buffer->allocate ((float) newSampleRate, maxDelayMs);
        channelBuffers.push_back (std::move (buffer));

        auto reader = std::make_unique<DelayReader>();
        reader->sampleRate = (float) newSampleRate;
        reader->maxCount = chunkLength;
        readers.push_back (std::move (reader));
    }
    // Fresh channels are alike until their inputs part.
    channelsShared = numChannels >= 2;
    alikeRun = 0;
}

void DelayLine::reset()
{
    // Channel 1 cleared as channel 0 is: they stay alike.
    for (auto& b : channelBuffers)
        if (b->valid)
            b->clear();
}

const DelayBuffer* DelayLine::getBuffer (int channel) const noexcept
{
    if (channelsShared && channel == 1)
        channel = 0;
    return channel >= 0 && channel < (int) channelBuffers.size() ? channelBuffers[(size_t) channel].get() : nullptr;
}

void DelayLine::writeBlock (const float* block, int count, int channel) noexcept
{
    partChannels();
    if (channel >= 0 && channel < (int) channelBuffers.size())
        channelBuffers[(size_t) channel]->write (block, count);
}

void DelayLine::process (float* samples, int count, int channel, const DelayLineParameters* parameters)
{
    DK_ASSERT (channel >= 0 && channel < (int) channelBuffers.size());
    if (count <= 0 || channel < 0 || channel >= (int) channelBuffers.size())
        return;
    partChannels();

    for (int offset = 0; offset < count; offset += chunkLength)
        processChunk (samples + offset, std::min (chunkLength, count - offset), offset, channel, *parameters);
}

void DelayLine::processSettled (float* samples, int count, int channel, float delayMs)
{
    partChannels();
    settledChannel (samples, count, channel, delayMs);
}

void DelayLine::settledChannel (float* samples, int count, int channel, float delayMs)
{
    DK_ASSERT (channel >= 0 && channel < (int) channelBuffers.size());
    if (count <= 0 || channel < 0 || channel >= (int) channelBuffers.size())
        return;

    auto& reader = *readers[(size_t) channel];
    auto& buffer = *channelBuffers[(size_t) channel];
    for (int offset = 0; offset < count; offset += chunkLength)
    {
        const int n = std::min (chunkLength, count - offset);
        if (storesFirst (delayMs, n, reader, buffer))
        {
            // processChunk's first road, taken here without its record.
            buffer.write (samples + offset, n);
            reader.readConstant (delayMs * 0.001f, samples + offset, buffer, n);
            continue;
        }
        DelayLineParameters p;
        p.delayMs.setConstant (delayMs);
        p.feedback.setConstant (0.0f);
        p.writeInput = true;
        p.recirculateWhenNoFeedback = false;
        processChunk (samples + offset, n, offset, channel, p);
    }
}

void DelayLine::processSettledStereo (float* left, float* right, int count, float delayMs)
{
    if (channelBuffers.size() < 2)
    {
        processSettled (left, count, 0, delayMs);
        processSettled (right, count, 1, delayMs);
        return;
    }
    if (count <= 0)
        return;
    // Both channels often carry one signal (a mono source, a voice with no stereo width):
    // while they hold the same bits, channel 0's circle stands for both, and channel 1 is
    // not written or read.
    const bool alike = std::memcmp (left, right, sizeof (float) * (size_t) count) == 0;
    if (channelsShared)
    {
        if (alike)
        {
            settledChannel (left, count, 0, delayMs);
            std::copy (left, left + count, right);
            return;
        }
        copyFirstChannelToSecond();
    }

    auto& reader = *readers[0];
    auto& buffer = *channelBuffers[0];
    auto& secondReader = *readers[1];
    auto& secondBuffer = *channelBuffers[1];
    for (int offset = 0; offset < count; offset += chunkLength)
    {
        const int n = std::min (chunkLength, count - offset);
        if (storesFirst (delayMs, n, reader, buffer) && storesFirst (delayMs, n, secondReader, secondBuffer))
        {
            buffer.write (left + offset, n);
            secondBuffer.write (right + offset, n);
            reader.readConstantPair (secondReader, delayMs * 0.001f, left + offset, right + offset, buffer, secondBuffer, n);
            continue;
        }
        // Each channel's chunk alone, as processSettled takes it; the channels share nothing.
        settledChannel (left + offset, n, 0, delayMs);
        settledChannel (right + offset, n, 1, delayMs);
    }
    if (! alike)
    {
        alikeRun = 0;
        return;
    }
    // Once alike input has filled the whole circle, the channels should be alike again.
    const int circle = (int) buffer.data.size();
    alikeRun = std::min (alikeRun + count, circle);
    if (alikeRun >= circle)
        checkChannelsMatch();
}

void DelayLine::copyFirstChannelToSecond() noexcept
{
    const auto& buffer = *channelBuffers[0];
    auto& second = *channelBuffers[1];
    std::copy (buffer.data.begin(), buffer.data.end(), second.data.begin());
    second.writePosition = buffer.writePosition;
    second.written = buffer.written;
    *readers[1] = *readers[0];
    channelsShared = false;
    alikeRun = 0;
}

void DelayLine::checkChannelsMatch() noexcept
{
    // Checked once, bit for bit: everything a later block reads of either channel.
    const auto& a = *channelBuffers[0];
    const auto& b = *channelBuffers[1];
    const auto& r = *readers[0];
    const auto& s = *readers[1];
    channelsShared = a.data.size() == b.data.size() && a.writePosition == b.writePosition && a.written == b.written && a.length == b.length
                     && a.valid == b.valid && r.writePosition == s.writePosition && r.maxCount == s.maxCount
                     && std::memcmp (&r.sampleRate, &s.sampleRate, sizeof (float)) == 0
                     && std::memcmp (&r.minimumDelay, &s.minimumDelay, sizeof (float)) == 0
                     && std::memcmp (a.data.data(), b.data.data(), sizeof (float) * a.data.size()) == 0;
    alikeRun = 0;
}

void DelayLine::processChunk (float* samples, int count, int offset, int channel, const DelayLineParameters& p)
{
    auto* work = workBlock.get();
    auto* delayed = delayedBlock.get();

    using namespace DorvikDSP;
    const auto len = (VectorLength) count;

    auto& reader = *readers[(size_t) channel];
    auto& buffer = *channelBuffers[(size_t) channel];

    // One delay, the input stored as it stands: where no tap of that delay (its outermost
    // three samples beyond the whole delay, 65 behind the write) reaches what this chunk
    // writes, the input is stored first and the delayed signal read straight into the
    // block, with no copy between.
    if (! p.delayMs.useBuffer && p.writeInput && ! p.recirculateWhenNoFeedback && p.feedback.sampleValue (offset) == 0.0f
        && storesFirst (p.delayMs.value, count, reader, buffer))
    {
        buffer.write (samples, count);
        reader.readConstant (p.delayMs.value * 0.001f, samples, buffer, count);
        return;
    }

    if (p.delayMs.useBuffer)
    {
        vectorMultiplyConstant (p.delayMs.buffer + offset, 0.001f, work, len);
        reader.read (work, delayed, buffer, count);
    }
    else
    {
        reader.readConstant (p.delayMs.value * 0.001f, delayed, buffer, count);
    }

    // The input is stored as it stands: no copy needed when it is written at once.
    const float* stored = work;
    auto storeInput = [&] { stored = samples; };
    auto storeDelayed = [&] { std::memcpy (work, delayed, sizeof (float) * (size_t) count); };

    if (p.delayMs.useBuffer)
    {
        if (p.feedback.useBuffer)
        {
            storeDelayed();
            processDelayed (work, count, channel);

            multiplyAdd (work, p.feedback.buffer + offset, samples, work, len);
        }
        else if (p.recirculateWhenNoFeedback)
            storeDelayed();
        else
            storeInput();
    }
    else
    {
        const auto f = p.feedback.sampleValue (offset);

        if (f == 0.0f)
        {
            if (p.recirculateWhenNoFeedback)
                storeDelayed();
            else
                storeInput();
        }
        else
        {
            storeDelayed();
            processDelayed (work, count, channel);

            multiplyConstantAdd (work, f, samples, work, len);
        }
    }

    if (p.writeInput)
    {
        buffer.write (stored, count);
        std::memcpy (samples, delayed, sizeof (float) * (size_t) count);
    }
    else if (stored != samples)
    {
        std::memcpy (samples, stored, sizeof (float) * (size_t) count);
    }
}
