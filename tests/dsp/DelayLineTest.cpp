// SPDX-License-Identifier: GPL-3.0-or-later
// Fences wrong delay offsets and stale reads when a block is longer than the shortest delay.

#include "dsp/DelayLine.h"
#include "dsp/DelayReader.h"
#include "dsp/RingBuffer.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

using namespace SignalMeasure;

namespace
{
DelayLineParameters delayOf (float ms, float feedback = 0.0f)
{
    DelayLineParameters p;
    p.delayMs.setConstant (ms);
    p.feedback.setConstant (feedback);
    p.writeInput = true;
    p.recirculateWhenNoFeedback = false;
    return p;
}

std::vector<float> runDelay (std::vector<float> s, double rate, const DelayLineParameters& p, int blockLength)
{
    DelayLine delay;
    delay.prepare (1, rate);
    inBlocks (s, blockLength, [&] (float* b, int n, int) { delay.process (b, n, 0, &p); });
    return s;
}

std::vector<float> impulse (int length, int at = 0)
{
    std::vector<float> s ((size_t) length, 0.0f);
    s[(size_t) at] = 1.0f;
    return s;
}
} // namespace

TEST (DelayLine, DelaysByTheSetTimePlusTheFixedOffset)
{
    struct Case
    {
        double rate;
        float ms;
        int expectedSamples;
    };
    const Case cases[] = {
        { 44100.0, 0.0f, 129 }, // shortest delay: 64 + 65
        { 44100.0, 0.5f, 129 }, // 22 samples is below the minimum
        { 48000.0, 100.0f, 4865 },
        { 48000.0, 10.0f, 545 },
        { 44100.0, 250.0f, 11025 + 65 }
    };

    for (const auto& c : cases)
        for (int blockLength : { 1, 64, 100, 4096 })
        {
            const auto out = runDelay (impulse (16384, 7), c.rate, delayOf (c.ms), blockLength);
            EXPECT_EQ (peakIndex (out) - 7, c.expectedSamples) << c.ms << " ms, blocks of " << blockLength;
            EXPECT_NEAR (out[(size_t) peakIndex (out)], 1.0f, 1e-4f); // ms to samples rounds in float
        }
}

TEST (DelayLine, LongestDelayIsOneCleanSampleAtEveryPhase)
{
    // At the longest delay the interpolator reads its outermost taps right next to the
    // sample being written: a clamp that lets them reach one sample too far picks up a
    // fresh sample at one phase of the 64-sample chunk. So every phase is tried.
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (float ms : { 250.0f, 1000.0f })
        {
            const auto expected = 0.25 * rate + 65.0; // the circle's size, give or take its rounding
            const auto length = 256 + 64 + (int) expected + 256;
            int longest = -1;
            for (int phase = 0; phase < DelayLine::chunkLength; ++phase)
            {
                const int at = 256 + phase;
                const auto out = runDelay (impulse (length, at), rate, delayOf (ms), 512);

                std::vector<int> heard;
                for (int i = 0; i < length; ++i)
                    if (std::abs (out[(size_t) i]) > 1.0e-6f)
                        heard.push_back (i);

                ASSERT_EQ (heard.size(), 1u) << rate << " Hz, " << ms << " ms, impulse at " << at
                                             << ", first heard at " << (heard.empty() ? -1 : heard[0]);
                EXPECT_NEAR (out[(size_t) heard[0]], 1.0f, 1.0e-6f);
                const int delay = heard[0] - at;
                if (longest < 0)
                    longest = delay;
                ASSERT_EQ (delay, longest) << rate << " Hz, " << ms << " ms, impulse at " << at;
            }
            EXPECT_NEAR ((double) longest, expected, 4.0) << rate << " Hz, " << ms << " ms";
        }
}

TEST (DelayLine, FractionalDelayInterpolatesAStraightLineExactly)
{
    const double rate = 48000.0;
    std::vector<float> ramp (2048);
    std::iota (ramp.begin(), ramp.end(), 0.0f);
    const auto p = delayOf ((float) (64.5 / rate * 1000.0));
    const auto out = runDelay (ramp, rate, p, 512);

    for (int k = 200; k < 2048; k += 97)
        EXPECT_NEAR (out[(size_t) k], (float) k - 129.5f, 2e-3f) << k;
}

TEST (DelayLine, FeedbackEchoesDoNotDependOnBlockLength)
{
    // The echoes of a 129-sample delay fall inside a long block: a unit that read the
    // whole block before writing it would miss them.
    const auto p = delayOf (0.0f, 0.5f);
    const auto longBlocks = runDelay (impulse (4096), 44100.0, p, 4096);
    const auto shortBlocks = runDelay (impulse (4096), 44100.0, p, 37);
    EXPECT_EQ (longBlocks, shortBlocks);

    EXPECT_FLOAT_EQ (longBlocks[129], 1.0f);
    EXPECT_FLOAT_EQ (longBlocks[258], 0.5f);
    EXPECT_FLOAT_EQ (longBlocks[387], 0.25f);
    EXPECT_FLOAT_EQ (longBlocks[129 * 10], std::pow (0.5f, 9.0f));
}

TEST (DelayLine, PerSampleDelayBufferMatchesTheConstant)
{
    // A constant delay stores the input before it reads where its taps stay clear of
    // what the chunk writes: from the shortest delay to the longest, whole and fractional,
    // it must read what the per-sample road reads.
    const double rate = 48000.0;
    const auto input = sine (300.0, rate, 3 * 12000);
    for (const float delayMs : { 0.0f, 10.0f, 10.01f, 248.0f, 248.5f, 248.6f, 248.65f, 248.7f, 249.0f, 250.0f })
    {
        std::vector<float> ms (4096, delayMs), fb (4096, 0.0f);
        DelayLineParameters p = delayOf (0.0f);
        p.delayMs.setBuffer (ms.data());
        p.feedback.setBuffer (fb.data());
        for (int block : { 333, 4096 })
            EXPECT_EQ (runDelay (input, rate, p, 333), runDelay (input, rate, delayOf (delayMs), block)) << delayMs << " ms";
    }
}

TEST (DelayLine, ConstantDelayReadsAsThePerSampleReadAtEveryPlaceOnTheCircle)
{
    // The one-delay read copies whole-sample delays in one piece when it can: it must give
    // what the per-sample read gives wherever the block falls on the circle, across its
    // end included, for whole and fractional delays and the longest one.
    const double rate = 8000.0;
    for (const float seconds : { 0.0f, 0.002f, 0.0021f, 0.01f, 10.0f })
    {
        DelayBuffer buffer;
        buffer.allocate ((float) rate, 250.0f);
        DelayReader perSample, constant;
        perSample.sampleRate = constant.sampleRate = (float) rate;

        const auto input = sine (300.0, rate, 4 * buffer.length);
        std::vector<float> delays (64, seconds), expected (64), actual (64);
        for (int done = 0; done + 64 <= (int) input.size(); done += 61)
        {
            const int n = 61;
            perSample.read (delays.data(), expected.data(), buffer, n);
            constant.readConstant (seconds, actual.data(), buffer, n);
            ASSERT_EQ (expected, actual) << seconds << " s at " << done;
            buffer.write (input.data() + done, n);
        }
    }
}

TEST (DelayLine, PerSampleFeedbackBufferFeedsBack)
{
    std::vector<float> ms (4096, 0.0f), fb (4096, 0.5f);
    DelayLineParameters p = delayOf (0.0f);
    p.delayMs.setBuffer (ms.data());
    p.feedback.setBuffer (fb.data());
    const auto out = runDelay (impulse (4096), 44100.0, p, 4096);
    EXPECT_FLOAT_EQ (out[129], 1.0f);
    EXPECT_FLOAT_EQ (out[258], 0.5f);
}

TEST (DelayLine, RecirculationKeepsTheStoredSignal)
{
    auto p = delayOf (0.0f);
    p.recirculateWhenNoFeedback = true;
    DelayLine delay;
    delay.prepare (1, 44100.0);

    // Prime with a first pass that stores the impulse, then recirculate forever.
    auto first = impulse (4096);
    auto primed = delayOf (0.0f);
    delay.process (first.data(), 64, 0, &primed);
    std::vector<float> rest (4096, 0.0f);
    delay.process (rest.data(), 4096, 0, &p);
    EXPECT_FLOAT_EQ (rest[129 - 64], 1.0f);
    EXPECT_FLOAT_EQ (rest[129 * 2 - 64], 1.0f);
    EXPECT_FLOAT_EQ (rest[129 * 20 - 64], 1.0f);
}

TEST (DelayLine, WithoutWriteInputThePassIsDryAndTheCircleUnchanged)
{
    DelayLine delay;
    delay.prepare (1, 44100.0);
    auto p = delayOf (5.0f);
    auto loud = sine (200.0, 44100.0, 1024);
    delay.process (loud.data(), 1024, 0, &p);
    const auto stored = delay.getBuffer (0)->data;

    p.writeInput = false;
    auto s = sine (700.0, 44100.0, 4096);
    const auto input = s;
    delay.process (s.data(), 4096, 0, &p);
    EXPECT_EQ (s, input);
    EXPECT_EQ (delay.getBuffer (0)->data, stored);
}

TEST (DelayLine, WritingAcrossTheEndWrapsAndRefreshesTheGuard)
{
    DelayLine delay;
    delay.prepare (1, 44100.0);
    const auto L = delay.getBuffer (0)->length;
    ASSERT_EQ (L, 11092);

    std::vector<float> ramp (4096);
    auto p = delayOf (0.0f);
    for (int written = 0; written < L + 3000;)
    {
        std::iota (ramp.begin(), ramp.end(), (float) written);
        auto n = 1000;
        delay.process (ramp.data(), n, 0, &p);
        written += n;
    }

    const auto& b = *delay.getBuffer (0);
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ (b.data[(size_t) g], b.data[(size_t) (L + g)]);

    // A block ending exactly on the circle's end must refresh the guard too.
    DelayBuffer exact;
    exact.allocate (44100.0f, 250.0f);
    std::vector<float> ones ((size_t) L, 1.0f);
    exact.write (ones.data(), L);
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ (exact.data[(size_t) g], 1.0f);
}

TEST (DelayLine, CircleLengthFollowsTheRate)
{
    struct Case
    {
        double rate;
        int length;
    };
    for (auto c : { Case { 44100.0, 11092 }, Case { 48000.0, 12064 }, Case { 1.0, 68 }, Case { 0.0, 68 } })
    {
        DelayLine delay;
        delay.prepare (2, c.rate);
        EXPECT_EQ (delay.getBuffer (1)->length, c.length) << c.rate;
        EXPECT_EQ ((int) delay.getBuffer (1)->data.size(), c.length + 4);
    }
}

TEST (DelayLine, ZeroRateStaysFiniteAndInBounds)
{
    const auto out = runDelay (sine (1.0, 100.0, 4096), 0.0, delayOf (100.0f, 0.3f), 4096);
    for (auto v : out)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (DelayLine, ResetSilencesUntilTheDelayHasPassed)
{
    DelayLine delay;
    delay.prepare (1, 48000.0);
    const auto p = delayOf (10.0f);
    auto loud = sine (440.0, 48000.0, 4096);
    delay.process (loud.data(), 4096, 0, &p);
    delay.reset();

    auto s = sine (440.0, 48000.0, 4096);
    delay.process (s.data(), 4096, 0, &p);
    for (int i = 0; i < 545; ++i)
        ASSERT_EQ (s[(size_t) i], 0.0f) << i;
    EXPECT_NE (s[600], 0.0f);
}

TEST (DelayLine, ChannelsAreIndependent)
{
    DelayLine delay;
    delay.prepare (2, 48000.0);
    const auto p = delayOf (2.0f);
    auto a = impulse (1024);
    std::vector<float> b (1024, 0.0f);
    delay.process (a.data(), 1024, 0, &p);
    delay.process (b.data(), 1024, 1, &p);
    EXPECT_EQ (b, std::vector<float> (1024, 0.0f));
    EXPECT_EQ (peakIndex (a), 96 + 65);
}

//==============================================================================
TEST (RingBuffer, ReadWrapsAtTheEnd)
{
    RingBuffer<float> ring;
    ASSERT_EQ (ring.storage.capacity, 4096u);
    std::iota (ring.storage.samples.get(), ring.storage.samples.get() + 4096, 0.0f);
    ring.readPosition = 4090.0;

    std::vector<float> out (10);
    ring.read (out.data(), 10);
    EXPECT_EQ (out, (std::vector<float> { 4090, 4091, 4092, 4093, 4094, 4095, 0, 1, 2, 3 }));
    EXPECT_EQ (ring.readPosition, 4.0);
}

TEST (RingBuffer, FractionalPositionReadsWholeSamplesWithoutSkipping)
{
    RingBuffer<float> ring;
    std::iota (ring.storage.samples.get(), ring.storage.samples.get() + 4096, 0.0f);
    ring.readPosition = 4093.5;
    std::vector<float> out (5);
    ring.read (out.data(), 5);
    EXPECT_EQ (out, (std::vector<float> { 4093, 4094, 4095, 0, 1 }));
    EXPECT_EQ (ring.readPosition, 2.0);
}

TEST (RingBuffer, NegativePositionFillsOnlyTheStoredPart)
{
    RingBuffer<float> ring (16);
    std::iota (ring.storage.samples.get(), ring.storage.samples.get() + 16, 1.0f);

    ring.readPosition = -3.0;
    std::vector<float> out (5, -1.0f);
    ring.read (out.data(), 5);
    EXPECT_EQ (out, (std::vector<float> { -1, -1, -1, 1, 2 }));
    EXPECT_EQ (ring.readPosition, 2.0);

    ring.readPosition = -10.0;
    std::vector<float> untouched (5, -1.0f);
    ring.read (untouched.data(), 5);
    EXPECT_EQ (untouched, std::vector<float> (5, -1.0f));
    EXPECT_EQ (ring.readPosition, -10.0);
}

TEST (RingBuffer, EmptyStorageAndOversizedReadsAreSafe)
{
    RingBuffer<float> empty (0);
    std::vector<float> out (8, 7.0f);
    empty.read (out.data(), 8);
    EXPECT_EQ (out, std::vector<float> (8, 7.0f));

    RingBuffer<float> small (4);
    std::iota (small.storage.samples.get(), small.storage.samples.get() + 4, 0.0f);
    small.readPosition = 2.0;
    small.read (out.data(), 8);
    EXPECT_EQ (out, (std::vector<float> { 2, 3, 0, 1, 7, 7, 7, 7 }));
}

namespace
{
/** Inverts the fed-back signal, so each echo alternates in sign. */
struct InvertingDelay : DelayLine
{
    void processDelayed (float* block, int count, int) override
    {
        for (int i = 0; i < count; ++i)
            block[i] = -block[i];
    }
};
} // namespace

TEST (DelayLine, FeedbackPassesThroughTheDelayedSignalHook)
{
    InvertingDelay delay;
    delay.prepare (1, 44100.0);
    const auto p = delayOf (0.0f, 0.5f);
    auto s = impulse (1024);
    delay.process (s.data(), 1024, 0, &p);
    EXPECT_FLOAT_EQ (s[129], 1.0f);
    EXPECT_FLOAT_EQ (s[258], -0.5f);
    EXPECT_FLOAT_EQ (s[387], 0.25f);
}

TEST (DelayLine, SettledDelayIsTheProcessOfItsParameters)
{
    // The settled road stores first and reads straight into the block only where no tap
    // reaches what a chunk writes; at the longest delays it hands the chunk to the general
    // road. Blocks longer than a chunk and of every phase against the circle.
    const double rate = 48000.0;
    for (const float ms : { 0.0f, 3.7f, 20.0f, 199.0f, 200.0f, 201.0f })
    {
        const auto input = sine (431.0, rate, 30000);
        DelayLine general, settled;
        general.maxDelayMs = settled.maxDelayMs = 201.0f;
        general.prepare (1, rate);
        settled.prepare (1, rate);
        const auto p = delayOf (ms);
        std::vector<float> expected = input, actual = input;
        int done = 0;
        for (int block : { 1, 64, 65, 200, 7, 128, 4096 })
            for (int k = 0; k < 3 && done + block <= (int) input.size(); ++k, done += block)
            {
                general.process (expected.data() + done, block, 0, &p);
                settled.processSettled (actual.data() + done, block, 0, ms);
            }
        expected.resize ((size_t) done);
        actual.resize ((size_t) done);
        ASSERT_EQ (expected, actual) << ms << " ms";
    }
}

TEST (DelayLine, SettledStereoIsEachChannelsProcess)
{
    // Both channels in one pass read as each does alone: whole and fractional delays, the
    // longest ones (the general road), reads across the circle's end, and circles out of
    // step (one channel written alone first), where each channel goes its own way.
    const double rate = 48000.0;
    for (const bool inStep : { true, false })
        for (const float ms : { 0.0f, 3.7f, 20.0f, 199.0f, 200.0f, 201.0f })
        {
            const std::vector<std::vector<float>> input { sine (431.0, rate, 30000), sine (257.0, rate, 30000, 0.5) };
            DelayLine general, settled;
            general.maxDelayMs = settled.maxDelayMs = 201.0f;
            general.prepare (2, rate);
            settled.prepare (2, rate);
            const auto p = delayOf (ms);
            auto expected = input, actual = input;
            int done = 0;
            if (! inStep)
            {
                general.process (expected[1].data(), 5, 1, &p);
                settled.processSettled (actual[1].data(), 5, 1, ms);
                done = 5;
            }
            for (int block : { 1, 64, 65, 200, 7, 128, 4096 })
                for (int k = 0; k < 3 && done + block <= (int) input[0].size(); ++k, done += block)
                {
                    for (int c = 0; c < 2; ++c)
                        general.process (expected[(size_t) c].data() + done, block, c, &p);
                    settled.processSettledStereo (actual[0].data() + done, actual[1].data() + done, block, ms);
                }
            for (int c = 0; c < 2; ++c)
            {
                expected[(size_t) c].resize ((size_t) done);
                actual[(size_t) c].resize ((size_t) done);
                ASSERT_EQ (expected[(size_t) c], actual[(size_t) c]) << ms << " ms, channel " << c << (inStep ? "" : ", out of step");
            }
        }
}

TEST (DelayLine, SettledStereoChannelsThatHoldTheSameBitsReadAsEachChannelAlone)
{
    // While both channels hold the same bits, channel 0's circle stands for both. Each
    // channel must still read as a line of its own would: as the channels part for a stretch
    // or a single sample, differ only in a zero's sign, meet again for a whole circle and
    // more, are reset, or are handed over one at a time; and channel 1's circle must read as
    // its own line's.
    const double rate = 48000.0;
    for (const float ms : { 0.0f, 3.7f, 201.0f })
    {
        const int length = 90000; // over six circles
        const std::vector<float> left = sine (431.0, rate, length);
        std::vector<float> right = left;
        const auto other = sine (257.0, rate, length, 0.5);
        std::copy (other.begin() + 20000, other.begin() + 26000, right.begin() + 20000);
        right[45001] = -right[45001];
        std::vector<float> leftIn = left;
        std::fill (leftIn.begin() + 60000, leftIn.begin() + 60100, 0.0f);
        std::fill (right.begin() + 60000, right.begin() + 60100, 0.0f);
        right[60050] = -0.0f;
        std::copy (other.begin() + 85000, other.end(), right.begin() + 85000);

        DelayLine stereo, alone[2];
        stereo.maxDelayMs = alone[0].maxDelayMs = alone[1].maxDelayMs = 201.0f;
        stereo.prepare (2, rate);
        alone[0].prepare (1, rate);
        alone[1].prepare (1, rate);
        std::vector<float> expected[2] = { leftIn, right };
        std::vector<float> actual[2] = { leftIn, right };
        // Where a reset comes and where the channels are handed over one at a time: once
        // while they are alike (and share a circle) and once while they are apart.
        std::vector<int> resets { 15000, 22000 }, oneAtATime { 23000, 43000, 80000 };
        int done = 0;
        const auto due = [&done] (std::vector<int>& at) {
            if (at.empty() || done < at.front())
                return false;
            at.erase (at.begin());
            return true;
        };
        for (int b = 0; done < length; ++b)
        {
            const int blocks[] = { 64, 65, 7, 200, 1, 128, 4096 };
            const int n = std::min (blocks[b % 7], length - done);
            if (due (resets))
            {
                stereo.reset();
                alone[0].reset();
                alone[1].reset();
            }
            for (int c = 0; c < 2; ++c)
                alone[c].processSettled (expected[c].data() + done, n, 0, ms);
            if (due (oneAtATime))
            {
                stereo.processSettled (actual[0].data() + done, n, 0, ms);
                stereo.processSettled (actual[1].data() + done, n, 1, ms);
            }
            else
            {
                stereo.processSettledStereo (actual[0].data() + done, actual[1].data() + done, n, ms);
            }
            done += n;
            if (b % 10 == 0)
            {
                ASSERT_EQ (0, std::memcmp (stereo.getBuffer (1)->data.data(), alone[1].getBuffer (0)->data.data(),
                                           sizeof (float) * alone[1].getBuffer (0)->data.size()))
                    << ms << " ms, channel 1's circle after block " << b;
            }
        }
        for (int c = 0; c < 2; ++c)
        {
            size_t first = 0;
            while (first < (size_t) length && std::memcmp (&expected[c][first], &actual[c][first], sizeof (float)) == 0)
                ++first;
            EXPECT_EQ (first, (size_t) length) << ms << " ms, channel " << c << ": the first sample that differs";
        }
    }
}
