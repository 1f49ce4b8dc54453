// SPDX-License-Identifier: GPL-3.0-or-later
// Fences parameter buffers that hand one voice's modulated copy to another, keep stale copies across blocks, or copy more than the block.
#include "core/params/ParameterBufferList.h"
#include "core/params/PitchParameterList.h"
#include "core/params/PitchSlots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <utility>

namespace
{
class ParameterBuffers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buffers.setVoiceCount (11);
        buffers.reserveFor (list);
        buffers.giveCopies (perVoiceIndex, true);
        buffers.giveCopies (sharedIndex, false);
        list.getParameter ((int) perVoiceIndex)->getRamp()->setTarget (0.25f, 0);
        list.getParameter ((int) sharedIndex)->getRamp()->setTarget (-0.5f, 0);
        list.getParameter ((int) plainIndex)->getRamp()->setTarget (42.0f, 0);
        buffers.renderRamps (list, 64);
    }

    static constexpr uint64_t perVoiceIndex = PitchSlots::index (PitchSlot::MidiPan);
    static constexpr uint64_t sharedIndex = PitchSlots::index (PitchSlot::Voice1Pan);
    static constexpr uint64_t plainIndex = PitchSlots::index (PitchSlot::DryWet); // no copies
    PitchParameterList list;
    ParameterBufferList buffers;
};

TEST_F (ParameterBuffers, EachVoiceGetsItsOwnSnapshot)
{
    EXPECT_EQ (buffers.getCopyCount (perVoiceIndex), 11);
    float* voice3 = buffers.getBuffer (3, perVoiceIndex);
    ASSERT_NE (voice3, nullptr);
    EXPECT_EQ (voice3[0], 0.25f);
    EXPECT_EQ (voice3[63], 0.25f);

    voice3[0] = 9.0f;                                           // a slot modulates voice 3
    EXPECT_EQ (buffers.getBuffer (3, perVoiceIndex)[0], 9.0f);  // same block: the modulated copy
    EXPECT_EQ (buffers.getBuffer (4, perVoiceIndex)[0], 0.25f); // other voices untouched
    EXPECT_NE (buffers.getBuffer (4, perVoiceIndex), voice3);

    buffers.renderRamps (list, 64);
    EXPECT_EQ (buffers.getBuffer (3, perVoiceIndex)[0], 0.25f); // next block: a fresh snapshot
}

TEST_F (ParameterBuffers, ReadersSeeAModulatedCopyOnlyInItsBlock)
{
    // Blocks of a resting ramp: a reader sees this block's modulation, then fresh values.
    buffers.readBuffer (2, perVoiceIndex);
    buffers.renderRamps (list, 64, false);
    buffers.getBuffer (2, perVoiceIndex)[5] = 3.0f;
    EXPECT_EQ (buffers.readBuffer (2, perVoiceIndex)[5], 3.0f);
    EXPECT_EQ (buffers.readBuffer (7, perVoiceIndex)[5], 0.25f);
    for (int block = 0; block < 2; ++block)
    {
        buffers.renderRamps (list, 64, false);
        EXPECT_EQ (buffers.readBuffer (2, perVoiceIndex)[5], 0.25f) << block;
    }
    buffers.getBuffer (2, perVoiceIndex)[5] = 4.0f;
    EXPECT_EQ (buffers.readBuffer (2, perVoiceIndex)[5], 4.0f);
}

TEST_F (ParameterBuffers, VoicesBeyondTheCopiesReadCopyZero)
{
    EXPECT_EQ (buffers.getBuffer (11, perVoiceIndex), buffers.getBuffer (0, perVoiceIndex));
    EXPECT_EQ (buffers.getBuffer (5, sharedIndex), buffers.getBuffer (0, sharedIndex));
    EXPECT_EQ (buffers.getBuffer (5, sharedIndex)[0], -0.5f);
}

TEST_F (ParameterBuffers, EntriesWithoutCopiesHandOutTheRampsBuffer)
{
    const float* b = buffers.getBuffer (0, plainIndex);
    EXPECT_EQ (b, list.getParameter ((int) plainIndex)->getRamp()->getBuffer());
    EXPECT_EQ (b[0], 42.0f);
    // An unsmoothed parameter never renders: no buffer.
    EXPECT_EQ (buffers.getBuffer (0, PitchSlots::index (PitchSlot::RealTime)), nullptr);
}

TEST_F (ParameterBuffers, CopiesTakeOnlyTheBlocksSamples)
{
    float* copy = buffers.getBuffer (1, perVoiceIndex);
    copy[100] = 7.0f;
    list.getParameter ((int) perVoiceIndex)->getRamp()->setTarget (0.75f, 0);
    buffers.renderRamps (list, 64);
    copy = buffers.getBuffer (1, perVoiceIndex);
    EXPECT_EQ (copy[63], 0.75f);
    EXPECT_EQ (copy[64], 0.0f); // beyond the block: never written
    EXPECT_EQ (copy[100], 7.0f);
}

TEST_F (ParameterBuffers, MovingRampsAppearSampleBySample)
{
    list.getParameter ((int) plainIndex)->getRamp()->setTarget (0.0f, 100);
    buffers.renderRamps (list, 64);
    const float* b = buffers.getBuffer (0, plainIndex);
    EXPECT_FLOAT_EQ (b[0], 42.0f);
    EXPECT_LT (b[63], b[0]);
    buffers.renderRamps (list, 64);
    EXPECT_EQ (buffers.getBuffer (0, plainIndex)[63], 0.0f);
}

TEST_F (ParameterBuffers, BlocksOfChangingLengthSeeEveryRampsValues)
{
    // Blocks cut at MIDI events come in any length; a ramp that came to rest in a short
    // block must still show its value over a longer one, in its own buffer and its copies.
    auto* plain = list.getParameter ((int) plainIndex)->getRamp();
    auto* perVoice = list.getParameter ((int) perVoiceIndex)->getRamp();
    plain->setTarget (10.0f, 30);
    perVoice->setTarget (0.5f, 0);

    float plainExpected = 42.0f;
    bool targetsMoved = true;
    const int64_t lengths[] = { 20, 20, 44, 7, 64, 20, 64, 3, 61, 64 };
    for (const auto length : lengths)
    {
        buffers.renderRamps (list, length, std::exchange (targetsMoved, false));
        const float* b = buffers.readBuffer (0, plainIndex);
        const float* copy = buffers.readBuffer (6, perVoiceIndex);
        for (int64_t i = 0; i < length; ++i)
        {
            ASSERT_EQ (copy[i], 0.5f) << length << " " << i;
            ASSERT_LE (std::abs (b[i] - 10.0f), std::abs (plainExpected - 10.0f) + 1e-4f) << length << " " << i;
        }
        plainExpected = b[length - 1];
    }
    EXPECT_EQ (plainExpected, 10.0f);
    EXPECT_EQ (buffers.readBuffer (0, plainIndex)[63], 10.0f);
}

// A new block length re-sizes the copies and the ramps: the next block, though no target
// moved, must hand out every parameter's value again (from the ramps' new buffers).
TEST_F (ParameterBuffers, ANewBlockCapacityRendersEveryRampAgain)
{
    for (const int64_t capacity : { 512, 64, 4096 })
    {
        buffers.setBlockCapacity (list, capacity);
        EXPECT_EQ (buffers.getCopyCapacity(), capacity);
        EXPECT_EQ (list.getParameter ((int) plainIndex)->getRamp()->getCapacity(), (uint64_t) capacity);
        buffers.renderRamps (list, capacity, false);
        const float* plain = buffers.readBuffer (0, plainIndex);
        const float* perVoice = buffers.readBuffer (5, perVoiceIndex);
        ASSERT_NE (plain, nullptr);
        ASSERT_NE (perVoice, nullptr);
        EXPECT_EQ (plain[0], 42.0f) << capacity;
        EXPECT_EQ (plain[capacity - 1], 42.0f) << capacity;
        EXPECT_EQ (perVoice[capacity - 1], 0.25f) << capacity;
    }
}

// A reader is told how far a buffer is known to hold one value, so the units skip scanning
// a parameter that stood still. Whatever that span vouches for must be what a scan of the
// samples finds, when the parameter moves again after standing still (automation gliding,
// a restored state jumping), when a modulation slot writes to a copy after the read in the
// same block, and over blocks of changing length.
TEST_F (ParameterBuffers, ASettledSpanVouchesOnlyForSamplesThatHoldOneValue)
{
    struct Reader
    {
        uint64_t voice, index;
    };
    const Reader readers[] = { { 0, plainIndex }, { 0, sharedIndex }, { 4, perVoiceIndex } };
    enum Move
    {
        standStill,
        glide,    // automation: a posted target glides over its length
        jump,     // a restored state: the posted target applies at once
        modulate, // a slot writes to the copy after the block's first read
        glideAndModulate
    };
    struct Block
    {
        int64_t length;
        Move move;
    };
    const Block blocks[] = {
        { 64, standStill },
        { 64, standStill },
        { 64, glide },
        { 64, standStill },
        { 32, standStill },
        { 64, standStill },
        { 64, jump },
        { 64, standStill },
        { 64, modulate },
        { 64, standStill },
        { 17, glideAndModulate },
        { 64, standStill },
        { 64, standStill },
        { 40, jump },
        { 64, standStill },
    };

    float target = 1.0f;
    for (size_t b = 0; b < std::size (blocks); ++b)
    {
        const auto [length, move] = blocks[b];
        const bool moves = move == glide || move == jump || move == glideAndModulate;
        if (moves)
        {
            target += 0.125f;
            for (const auto& reader : readers)
            {
                auto* ramp = list.getParameter ((int) reader.index)->getRamp();
                ramp->postTarget (target, move == jump ? 0u : 90u);
                if (move == jump)
                    ramp->applyPendingTargetImmediately();
                else
                    ramp->applyPendingTarget (90);
            }
        }
        buffers.renderRamps (list, length, moves);

        for (const auto& reader : readers)
        {
            const SettledSpan* span = nullptr;
            const float* samples = buffers.readBuffer (reader.voice, reader.index, span);
            ASSERT_NE (samples, nullptr);
            ParameterValue value;
            value.setBuffer (samples, span);
            if (move == modulate || move == glideAndModulate)
            {
                // Only copies are modulated; the slot writes after the units read the value.
                if (buffers.hasCopies (reader.index))
                    buffers.getBuffer (reader.voice, reader.index)[length / 2] += 0.5f;
            }
            const bool scanned = isConstantBuffer (samples, length);
            const bool vouched = span != nullptr && length <= span->length;
            EXPECT_EQ (value.isConstantOver ((int) length), scanned) << "block " << b << " index " << reader.index;
            // Here the span is never short of what the samples hold: the units skip every
            // scan of a parameter at rest.
            EXPECT_EQ (vouched, scanned) << "block " << b << " index " << reader.index;
        }
    }
}

TEST (ParameterBufferList, AnIndexWithoutEntryReadsNoBufferAndAnEarlyCopyReadsSilence)
{
    ParameterBufferList buffers;
    EXPECT_EQ (buffers.getBuffer (0, 500), nullptr);
    buffers.giveCopies (3, false);
    EXPECT_TRUE (buffers.hasCopies (3));
    // A copy asked for before anything rendered is silent, not garbage.
    buffers.setBlockLength (16);
    EXPECT_EQ (buffers.getBuffer (0, 3)[15], 0.0f);
}
} // namespace
