// SPDX-License-Identifier: GPL-3.0-or-later
// Fences channel expression blocks that skip a channel still gliding, miss a posted value, or leave a resting value short of the block.
#include "engine/midi/ExpressionBlock.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST (ChannelExpression, ABlockRendersOnlyMovingChannelsYetEveryChannelReadsItsValue)
{
    ChannelExpression expression;
    expression.setSampleRate (1000.0); // pressure glides over 80 samples
    ExpressionBlock block;
    block.render (expression, 32);

    expression.getRamp (5, ChannelExpression::pressure).postTarget (1.0f);
    expression.getRamp (9, ChannelExpression::controller75).postTarget (0.5f);
    std::vector<float> pressure;
    for (int b = 0; b < 4; ++b)
    {
        block.render (expression, 32);
        const float* s = block.get (5, ChannelExpression::pressure);
        pressure.insert (pressure.end(), s, s + 32);
        EXPECT_EQ (block.get (9, ChannelExpression::controller75)[31], 0.5f);
        EXPECT_EQ (block.get (3, ChannelExpression::pressure)[31], 0.0f);
    }
    // The glide goes on through blocks that post nothing, and ends on its target.
    EXPECT_LT (pressure[79], 1.0f);
    EXPECT_EQ (pressure[80], 1.0f);
    EXPECT_EQ (pressure[127], 1.0f);
    for (size_t i = 1; i < 80; ++i)
        ASSERT_GT (pressure[i], pressure[i - 1]) << i;

    // A longer block fills every channel's resting value over its whole length.
    block.render (expression, 64);
    EXPECT_EQ (block.get (5, ChannelExpression::pressure)[63], 1.0f);
    EXPECT_EQ (block.get (9, ChannelExpression::controller75)[63], 0.5f);
    EXPECT_EQ (block.get (0, ChannelExpression::pitchBend)[63], 0.0f);
}
} // namespace
