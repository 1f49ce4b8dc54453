// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dsp/ChannelExpression.h"

#include <array>

/** The per-channel expression values of one block, rendered once for all voices.

    The expression ramps are shared by every voice on a channel; rendering them once per
    block (instead of once per voice that reads them) keeps each glide at its own time
    however many voices play on the channel. */
class ExpressionBlock
{
public:
    ExpressionBlock() = default;

    /** Renders numSamples of the channels whose ramps moved; a resting channel's
        buffers already hold its value. */
    void render (ChannelExpression& expression, int numSamples) noexcept
    {
        const auto channels = expression.takeChannelsToRender (numSamples);
        // Most blocks move no channel: only the moved ones are looked at.
        for (uint32_t moved = channels & ((1u << ChannelExpression::numChannels) - 1u); moved != 0; moved &= moved - 1u)
        {
            const int c = __builtin_ctz (moved);
            ++renders[(size_t) c];
            auto& row = buffers[(size_t) c];
            row[ChannelExpression::noteOffVelocity] = expression.renderNoteOffVelocity (c, numSamples);
            row[ChannelExpression::pitchBend] = expression.renderPitchBend (c, numSamples);
            row[ChannelExpression::pressure] = expression.renderPressure (c, numSamples);
            row[ChannelExpression::slide] = expression.renderSlide (c, numSamples);
            row[ChannelExpression::controller75] = expression.renderController75 (c, numSamples);
        }
        rendered = true;
    }

    /** The block of one channel's value, or null before the first render. */
    const float* get (int channel, ChannelExpression::Kind kind) const noexcept
    {
        if (! rendered || channel < 0 || channel >= ChannelExpression::numChannels)
            return nullptr;
        return buffers[(size_t) channel][(size_t) kind];
    }

    /** How many blocks rendered a channel: a reader that copied the channel's block at the
        same count copied what the block still holds. */
    uint32_t renderCount (int channel) const noexcept
    {
        return channel >= 0 && channel < ChannelExpression::numChannels ? renders[(size_t) channel] : 0u;
    }

private:
    std::array<std::array<const float*, ChannelExpression::numKinds>, ChannelExpression::numChannels> buffers {};
    std::array<uint32_t, ChannelExpression::numChannels> renders {};
    bool rendered = false;
};
