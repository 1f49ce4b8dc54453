// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "core/math/LinearRamp.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

/** Per MIDI channel, the expression values that glide: note-off velocity, pitch bend,
    pressure, slide and controller 75. Setters post into the ramps from the MIDI side;
    the voices render them here on the audio thread with fixed glide times. */
class ChannelExpression
{
public:
    static constexpr int numChannels = 16;

    enum Kind
    {
        noteOffVelocity,
        pitchBend,
        pressure,
        slide,
        controller75,
        numKinds
    };

    ChannelExpression();

    /** Sizes every ramp's buffer for blocks of at most samples; the next block renders
        every channel. Not on the audio thread. */
    void setBlockCapacity (int samples);

    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** The ramp of one channel's expression value (channel 0..15). */
    LinearRamp& getRamp (int channel, Kind kind) noexcept { return *ramps[(size_t) channel][(size_t) kind]; }

    /** The channels (bit c for channel c) whose ramps must render for a block of len
        samples: those posted to since the last call, those still gliding or just come
        to rest, or every channel when the block is longer than any before. The rest still
        hold their resting values from an earlier block. Render side. */
    uint32_t takeChannelsToRender (int len) noexcept;

    /** The longest block for which no channel need render: 0 while one glides or was
        posted to. Render side. */
    int restingLength() const noexcept
    {
        return postedChannels.load (std::memory_order_acquire) == 0 && movingChannels == 0 ? std::max (renderedLength, 0) : 0;
    }

    const float* renderNoteOffVelocity (int channel, int len) noexcept;
    const float* renderPitchBend (int channel, int len) noexcept;
    const float* renderPressure (int channel, int len) noexcept;
    const float* renderSlide (int channel, int len) noexcept;
    /** Controller 75 never glides: a posted value applies from the block's first sample. */
    const float* renderController75 (int channel, int len) noexcept;

private:
    const float* renderGliding (int channel, Kind kind, double seconds, int len) noexcept;

    void noteRendered (int channel, const LinearRamp& ramp) noexcept;

    static constexpr uint32_t allChannels = (1u << numChannels) - 1u;

    double sampleRate = 44100.0;
    std::atomic<uint32_t> postedChannels { allChannels };
    uint32_t movingChannels = 0;
    int renderedLength = -1; // the longest block rendered so far
    std::array<std::array<std::unique_ptr<LinearRamp>, numKinds>, numChannels> ramps;
};
