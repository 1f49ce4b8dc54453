// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/ChannelExpression.h"

#include <algorithm>

ChannelExpression::ChannelExpression()
{
    for (size_t c = 0; c < ramps.size(); ++c)
    {
        for (auto& ramp : ramps[c])
        {
            // Every ramp starts at 0, and a post to any of a channel's five ramps sets that
            // channel's bit (1 << c) in postedChannels.
            ramp = std::make_unique<LinearRamp> (0.0f, (uint64_t) blockBufferStartCapacity);
            ramp->notifyPostsTo (&postedChannels, 1u << c);
        }
    }
}

void ChannelExpression::setBlockCapacity (int samples)
{
    for (auto& channel : ramps)
        for (auto& ramp : channel)
            ramp->setCapacity ((uint64_t) std::max (samples, 1));
    // Setting renderedLength to -1 means the next takeChannelsToRender call, for any length of 0
    // or more, returns every channel.
    renderedLength = -1;
}

uint32_t ChannelExpression::takeChannelsToRender (int len) noexcept
{
    // The exchange clears the posted bits in one step, so a post that lands afterwards is kept for
    // the next block. Channels that were still moving last block are added.
    auto channels = postedChannels.exchange (0, std::memory_order_acquire) | movingChannels;
    // A resting ramp holds its value over the longest block it rendered, so only a block
    // longer than all before needs every channel; shorter ones (cut at MIDI events) do not.
    if (len > renderedLength)
    {
        // With blocks of 256 and then 512, both return every channel; a following block of 128
        // returns only posted or moving channels.
        channels = allChannels;
        renderedLength = len;
    }
    // The moving set is cleared here and rebuilt by noteRendered() during this block's renders.
    movingChannels = 0;
    return channels;
}

void ChannelExpression::noteRendered (int channel, const LinearRamp& ramp) noexcept
{
    // A ramp still gliding keeps its channel in the next block's set.
    if (! ramp.isResting())
        movingChannels |= 1u << channel;
}

const float* ChannelExpression::renderGliding (int channel, Kind kind, double seconds, int len) noexcept
{
    auto& ramp = getRamp (channel, kind);
    // The glide time in samples is seconds times the sample rate, truncated: 0.0125 s at 48000 Hz
    // is 600 samples.
    ramp.applyPendingTarget ((uint64_t) (sampleRate * seconds));
    bool changed = false;
    const float* buffer = ramp.render ((uint64_t) len, changed);
    noteRendered (channel, ramp);
    return buffer;
}

const float* ChannelExpression::renderNoteOffVelocity (int channel, int len) noexcept
{
    return renderGliding (channel, noteOffVelocity, 0.0125, len);
}

const float* ChannelExpression::renderPitchBend (int channel, int len) noexcept
{
    return renderGliding (channel, pitchBend, 0.0125, len);
}

const float* ChannelExpression::renderPressure (int channel, int len) noexcept
{
    return renderGliding (channel, pressure, 0.08, len);
}

const float* ChannelExpression::renderSlide (int channel, int len) noexcept
{
    return renderGliding (channel, slide, 0.0245, len);
}

const float* ChannelExpression::renderController75 (int channel, int len) noexcept
{
    auto& ramp = getRamp (channel, controller75);
    // The value is applied at once rather than through a glide time.
    ramp.applyPendingTargetImmediately();
    bool changed = false;
    const float* buffer = ramp.render ((uint64_t) len, changed);
    noteRendered (channel, ramp);
    return buffer;
}
