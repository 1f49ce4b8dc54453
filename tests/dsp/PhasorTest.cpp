// SPDX-License-Identifier: GPL-3.0-or-later
// Fences phase drift, mistimed wraps and restarts, and trigger detection off by a sample.

#include "dsp/BeatPhasor.h"
#include "dsp/Phasor.h"
#include "dsp/SampleAndHold.h"
#include "dsp/TriggerDetector.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
/** Positions where the phase falls (wraps or restarts). */
std::vector<int> fallPositions (const std::vector<float>& phase)
{
    // A fall is a sample strictly below the one before it, so the scan starts at 1. Equal
    // neighbours do not count, which means a frozen phase gives no falls.
    std::vector<int> falls;
    for (int i = 1; i < (int) phase.size(); ++i)
        if (phase[(size_t) i] < phase[(size_t) i - 1])
            falls.push_back (i);
    return falls;
}

// Cuts the run into blocks of blockLength and makes one process call per block, always on channel
// 0. The parameters arrive by value, so pointing their buffers at each slice never changes the
// caller's copy.
std::vector<float> runPhasor (Phasor& phasor, PhasorParameters p, int length, int blockLength,
                              const std::vector<float>* frequency = nullptr, const std::vector<float>* trigger = nullptr)
{
    std::vector<float> out ((size_t) length);
    for (int start = 0; start < length; start += blockLength)
    {
        // The last block may be shorter. For example, 48000 samples in blocks of 4096 give 11 full
        // blocks and then 2944.
        const auto n = std::min (blockLength, length - start);
        // With no frequency vector, p keeps whatever frequency form the caller set, such as a
        // constant. Otherwise the buffer points at this block's slice, so the phasor reads it from
        // index 0 of the block.
        if (frequency != nullptr)
            p.frequency.setBuffer (frequency->data() + start);
        // This clears any trigger the caller left in p when no trigger vector is given, and points
        // at the block's slice when one is.
        p.trigger = trigger != nullptr ? trigger->data() + start : nullptr;
        phasor.process (out.data() + start, n, 0, &p);
    }
    return out;
}

/** The indices a detector finds in one block, in order. */
std::vector<uint64_t> found (TriggerDetector& d, const float* signal, int count)
{
    std::vector<uint64_t> indices;
    // The detector reports indices through the callback, and the tests treat them as counted from
    // the start of the block passed in.
    d.detect (signal, count, [&] (uint64_t k) { indices.push_back (k); });
    return indices;
}
} // namespace

// At 1 Hz and 48000 Hz each sample adds 1/48000, so sample i should sit near i/48000. The test
// checks every 997th sample across all twelve blocks, allowing 2e-5 of accumulated rounding.
TEST (Phasor, ConstantFrequencyRisesByFrequencyOverRate)
{
    Phasor phasor;
    phasor.prepare (1, 48000.0);
    PhasorParameters p;
    p.frequency.setConstant (1.0f);
    const auto out = runPhasor (phasor, p, 48000, 4096);
    for (int i = 0; i < 48000; i += 997)
        ASSERT_NEAR (out[(size_t) i], i / 48000.0f, 2e-5f) << i;

    // The first 48000 samples span exactly one cycle, so the next sample is back at the start.
    // Rounding may leave it just under 1 instead of just over 0, which is why the check uses
    // min(x, 1 - x).
    std::vector<float> next (1);
    phasor.process (next.data(), 1, 0, &p);
    EXPECT_LT (std::min (next[0], 1.0f - next[0]), 1e-3f) << "back near 0 after one cycle";
}

TEST (Phasor, PerSampleFrequencyWrapsOnTheSample)
{
    struct Case
    {
        double rate;
        float hz;
    };
    // 44100/441 gives a period of exactly 100 samples, so every wrap lands on a sample boundary.
    // 48000/523 (about 91.78) and 44100/1234.5 (about 35.72) give periods that are not whole
    // numbers.
    for (auto c : { Case { 44100.0, 441.0f }, Case { 48000.0, 523.0f }, Case { 44100.0, 1234.5f } })
    {
        // Block length 1 and lengths that do not divide 8192 (100, 333) make wraps fall at every
        // possible place relative to a block edge.
        for (int blockLength : { 1, 64, 100, 333, 4096 })
        {
            Phasor phasor;
            phasor.prepare (1, c.rate);
            std::vector<float> hz (8192, c.hz);
            const auto out = runPhasor (phasor, {}, 8192, blockLength, &hz);

            // The first step must be hz/rate. For example, 441/44100 gives 0.01.
            EXPECT_NEAR (out[1] - out[0], c.hz / c.rate, 1e-6);
            const auto falls = fallPositions (out);
            const auto period = c.rate / c.hz;
            // After sample 0 there are 8191 steps, so the number of falls must be floor(8191 /
            // period). At 441 Hz that is floor(81.91) = 81.
            ASSERT_EQ (falls.size(), (size_t) (8191 / period)) << c.hz;

            for (size_t k = 0; k < falls.size(); ++k)
            {
                // The first sample whose ideal phase reaches the next whole cycle; where
                // that lands exactly on a sample, rounding may fall either side.
                const auto ideal = (double) (k + 1) * period;
                // A fall is allowed one sample of slack only when the ideal position is within
                // 1e-3 of a whole sample. At 441 Hz, k = 0 gives ideal 100, so 99 to 101 pass. At
                // 523 Hz, k = 0 gives 91.78, so the fall must be at exactly 92.
                const auto onBoundary = std::abs (ideal - std::round (ideal)) < 1e-3;
                ASSERT_NEAR (falls[k], std::ceil (ideal), onBoundary ? 1 : 0) << c.hz << " Hz, blocks of " << blockLength;
            }
        }
    }
}

// At 480 Hz and 48000 Hz the phase steps 0.01 per sample. The two trigger pulses sit at 10 and
// 130, inside one block of 256.
TEST (Phasor, TriggerPulseRestartsThePhaseWithRetrigger)
{
    for (bool retrigger : { false, true })
    {
        Phasor phasor;
        phasor.prepare (1, 48000.0);
        phasor.setRetrigger (retrigger);
        std::vector<float> hz (256, 480.0f), trigger (256, 0.0f);
        trigger[10] = 1.0f;
        trigger[130] = 1.0f;
        const auto out = runPhasor (phasor, {}, 256, 256, &hz, &trigger);

        // With retrigger on, the pulse sample outputs exactly 0 and the next sample outputs 0.01.
        // Sample 129 is 119 steps after the restart, which is 1.19 wrapped to 0.19, and the second
        // pulse resets sample 130 to 0.
        if (retrigger)
        {
            EXPECT_EQ (out[10], 0.0f);
            EXPECT_NEAR (out[11], 0.01f, 1e-6f);
            EXPECT_EQ (out[130], 0.0f);
            EXPECT_NEAR (out[129], 1.19f - 1.0f, 1e-4f);
        }
        else
        {
            // With retrigger off, the pulse is ignored: sample 10 is simply 10 steps of 0.01.
            EXPECT_NEAR (out[10], 0.1f, 1e-6f);
        }
    }
}

// With retrigger on but no trigger buffer, the phase must run freely. Falls come every 100 samples
// even though the blocks are 64 long.
TEST (Phasor, RetriggerWithoutTriggerSignalCarriesOn)
{
    Phasor phasor;
    phasor.prepare (1, 48000.0);
    phasor.setRetrigger (true);
    std::vector<float> hz (1024, 480.0f);
    const auto out = runPhasor (phasor, {}, 1024, 64, &hz);
    EXPECT_NEAR (out[64], 0.64f, 1e-4f);
    EXPECT_EQ (fallPositions (out), (std::vector<int> { 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000 }));
}

// Switching between a constant and a buffered frequency must keep the phase running. Each block's
// first output is the phase the previous block reached: 37 steps of 0.01 give 0.37, and 74 steps
// give 0.74.
TEST (Phasor, SwitchingFrequencyFormKeepsThePhase)
{
    Phasor phasor;
    phasor.prepare (1, 48000.0);
    PhasorParameters p;
    p.frequency.setConstant (480.0f);
    std::vector<float> a (37), b (37), hz (37, 480.0f);
    phasor.process (a.data(), 37, 0, &p);
    p.frequency.setBuffer (hz.data());
    phasor.process (b.data(), 37, 0, &p);
    EXPECT_NEAR (b[0], 0.37f, 1e-5f);
    p.frequency.setConstant (480.0f);
    phasor.process (a.data(), 37, 0, &p);
    EXPECT_NEAR (a[0], 0.74f, 1e-5f);
}

// With zero frequency, only the offsets show. A fixed offset of -0.25 comes out as -0.25, not
// 0.75, so the wrap keeps the sign rather than mapping into [0, 1).
TEST (Phasor, OffsetsAddAndTheWrapKeepsTheSign)
{
    Phasor phasor;
    phasor.prepare (2, 48000.0);
    phasor.phaseOffset = -0.25f;
    PhasorParameters p;
    p.frequency.setConstant (0.0f);
    std::vector<float> out (4);
    phasor.process (out.data(), 4, 0, &p);
    EXPECT_FLOAT_EQ (out[0], -0.25f);

    phasor.phaseOffset = 0.0f;
    std::vector<float> common (4, 0.3f), second (4, 0.5f);
    // Channel 0's entry is null, so channel 0 gets only the common 0.3. Channel 1 gets 0.3 + 0.5 =
    // 0.8, and after the change 0.3 + 0.9 = 1.2, which wraps to 0.2.
    const float* perChannel[2] = { nullptr, second.data() };
    p.commonOffset = common.data();
    p.perChannelOffsets = perChannel;
    p.perChannelOffsetCount = 2;
    phasor.process (out.data(), 4, 0, &p);
    EXPECT_NEAR (out[0], 0.3f, 1e-6f);
    phasor.process (out.data(), 4, 1, &p);
    EXPECT_NEAR (out[0], 0.8f, 1e-6f);
    second.assign (4, 0.9f);
    phasor.process (out.data(), 4, 1, &p);
    EXPECT_NEAR (out[0], 0.2f, 1e-6f);
}

// With the phase held at 0.5 by the fixed offset and zero frequency, a shape of 1 must move the
// output to about 0.01.
TEST (Phasor, ShapeBufferSkewsThePhase)
{
    Phasor phasor;
    phasor.prepare (1, 48000.0);
    PhasorParameters p;
    p.frequency.setConstant (0.0f);
    phasor.phaseOffset = 0.5f;
    std::vector<float> shape (4, 1.0f), out (4);
    p.shape = shape.data();
    phasor.process (out.data(), 4, 0, &p);
    EXPECT_NEAR (out[0], 0.01f, 1e-5f);
}

// A sample rate of 0 must still give finite output, for both the buffered and the constant
// frequency form.
TEST (Phasor, ZeroSampleRateFreezesInsteadOfDividing)
{
    Phasor phasor;
    phasor.prepare (1, 0.0);
    std::vector<float> hz (64, 100.0f);
    const auto out = runPhasor (phasor, {}, 64, 64, &hz);
    for (auto v : out)
        ASSERT_TRUE (std::isfinite (v));
    PhasorParameters p;
    p.frequency.setConstant (100.0f);
    std::vector<float> c (64);
    phasor.process (c.data(), 64, 0, &p);
    for (auto v : c)
        ASSERT_TRUE (std::isfinite (v));
}

//==============================================================================
TEST (BeatPhasor, FollowsTheHostPosition)
{
    // At 2 beats per second with the host at beat 6, following the host gives 6 / 4 = 1.5 bars, so
    // the phase is 0.5.
    BeatPhasor phasor;
    phasor.prepare (1, 48000.0);
    phasor.beatsPerSecond = 2.0;
    phasor.hostPosition = 6.0;
    phasor.playing = true;
    BeatPhasorParameters p;
    p.followHost = true;
    std::vector<float> out (4096);
    phasor.process (out.data(), 4096, 0, &p);
    EXPECT_NEAR (out[0], 0.5f, 1e-6f);
    // 2 beats per second over a 4-beat bar: half a cycle per second.
    EXPECT_NEAR (out[4095] - out[0], 4095.0f / 96000.0f, 1e-5f);

    // Far into a song the position still gives a clean phase.
    phasor.hostPosition = 4.0 * 1000000.0 + 1.0;
    // 4000001 beats is 1000000.25 bars, so the phase is 0.25. A float near 1e6 only resolves steps
    // of 0.0625, so the 1e-6 bound requires the fraction to be found before narrowing to float.
    phasor.process (out.data(), 16, 0, &p);
    EXPECT_NEAR (out[0], 0.25f, 1e-6f);
}

// With the transport stopped, neither followHost setting may use hostPosition 6. A half-bar cycle
// at 2 beats per second lasts 1 second, so 96000 samples start at 0 and fall exactly once, at
// 48000.
TEST (BeatPhasor, StoppedTransportRunsAtTheTempo)
{
    for (bool followHost : { false, true })
    {
        BeatPhasor phasor;
        phasor.prepare (1, 48000.0);
        phasor.beatsPerSecond = 2.0;
        phasor.rate = 0.5f; // half a bar: 2 beats, 1 Hz at 120 bpm
        phasor.hostPosition = 6.0;
        phasor.playing = false;
        BeatPhasorParameters p;
        p.followHost = followHost;
        std::vector<float> out (96000);
        for (int s = 0; s < 96000; s += 4096)
            phasor.process (out.data() + s, std::min (4096, 96000 - s), 0, &p);
        EXPECT_EQ (out[0], 0.0f);
        const auto falls = fallPositions (out);
        ASSERT_EQ (falls.size(), 1u);
        EXPECT_EQ (falls[0], 48000);
    }
}

// A rate of 0 must overwrite the buffer's 5.0 with 0 everywhere, both when stopped and when
// following a playing host.
TEST (BeatPhasor, ZeroLengthCycleHoldsThePhase)
{
    BeatPhasor phasor;
    phasor.prepare (1, 48000.0);
    phasor.rate = 0.0f;
    BeatPhasorParameters p;
    std::vector<float> out (64, 5.0f);
    phasor.process (out.data(), 64, 0, &p);
    for (auto v : out)
        ASSERT_EQ (v, 0.0f);
    phasor.playing = true;
    p.followHost = true;
    phasor.process (out.data(), 64, 0, &p);
    for (auto v : out)
        ASSERT_EQ (v, 0.0f);
}

//==============================================================================
TEST (TriggerDetector, RisingCrossingsAreFoundOnTheSample)
{
    // The detector keeps the last sample of each call. That is why a block that stays high after a
    // high block finds nothing, and why a low block followed by a high one reports index 0. The
    // drop from 0.7 to 0.1 at the start of fallThenRise is a falling edge and is not reported.
    TriggerDetector d (TriggerDetector::risingCrossings);
    std::vector<float> s (64, 0.2f);
    for (int i = 20; i < 64; ++i)
        s[(size_t) i] = 0.7f;
    EXPECT_EQ (found (d, s.data(), 64), (std::vector<uint64_t> { 20 }));

    std::vector<float> high (64, 0.7f);
    EXPECT_TRUE (found (d, high.data(), 64).empty()) << "no crossing while staying above";

    std::vector<float> fallThenRise (64, 0.1f);
    fallThenRise[63] = 0.9f;
    EXPECT_EQ (found (d, fallThenRise.data(), 64), (std::vector<uint64_t> { 63 }));

    // The crossing between the previous block's end and this block's start.
    std::vector<float> low (8, 0.0f);
    found (d, low.data(), 8);
    EXPECT_EQ (found (d, high.data(), 8), (std::vector<uint64_t> { 0 }));
}

TEST (TriggerDetector, PulsesAreFoundInOrder)
{
    // Every nonzero pulse is reported in order, including one on the block's last sample. A null
    // signal pointer and an all-zero block both report nothing.
    TriggerDetector d (TriggerDetector::pulses);
    std::vector<float> s (128, 0.0f);
    s[10] = 1.0f;
    s[50] = 1.0f;
    s[127] = 1.0f;
    EXPECT_EQ (found (d, s.data(), 128), (std::vector<uint64_t> { 10, 50, 127 }));
    EXPECT_TRUE (found (d, nullptr, 128).empty());
    std::vector<float> none (128, 0.0f);
    EXPECT_TRUE (found (d, none.data(), 128).empty());
}

//==============================================================================
TEST (SampleAndHold, OutputsTheValueCapturedAtThePreviousCrossing)
{
    // The input equals its own index, so an output value names the sample where it was captured.
    // The trigger rises at 100 and again at 200. The output starts at -9 so the test can tell the
    // buffer was overwritten.
    SampleAndHold sh;
    sh.prepare (1, 48000.0);
    std::vector<float> input (300), trigger (300, 0.0f), out (300, -9.0f);
    for (int i = 0; i < 300; ++i)
        input[(size_t) i] = (float) i;
    for (int i = 100; i < 150; ++i)
        trigger[(size_t) i] = 1.0f;
    for (int i = 200; i < 250; ++i)
        trigger[(size_t) i] = 1.0f;

    sh.process (input.data(), trigger.data(), out.data(), 0, 300);
    EXPECT_EQ (out[0], 0.0f);
    // The value captured at 100 is only handed out at the next crossing, 200. Between the two
    // crossings the output stays at the initial 0.
    EXPECT_EQ (out[150], 0.0f) << "first crossing hands on the pending zero";
    EXPECT_EQ (out[199], 0.0f);
    EXPECT_EQ (out[200], 100.0f);
    EXPECT_EQ (out[299], 100.0f);
}

TEST (SampleAndHold, HoldsInPlaceOverItsOwnTriggerAsIntoAnotherBuffer)
{
    // The random LFO holds noise over the trigger buffer itself: the held values it
    // writes must not be taken for crossings still to come.
    std::vector<float> input (256), trigger (256);
    // The trigger alternates 7 samples low and 7 high, so crossings fall inside and across the
    // 64-sample blocks.
    for (int i = 0; i < 256; ++i)
    {
        input[(size_t) i] = 0.9f * std::sin (0.37f * (float) i) + 0.5f;
        trigger[(size_t) i] = (i / 7) % 2 == 0 ? 0.0f : 1.0f;
    }

    SampleAndHold apart, inPlace;
    apart.prepare (1, 48000.0);
    inPlace.prepare (1, 48000.0);
    // samples starts as a copy of the trigger and receives the in-place output, so it must end
    // equal to the separate-buffer run.
    std::vector<float> expected (256), samples = trigger;
    for (int start = 0; start < 256; start += 64)
    {
        apart.process (input.data() + start, trigger.data() + start, expected.data() + start, 0, 64);
        inPlace.process (input.data() + start, samples.data() + start, samples.data() + start, 0, 64);
    }
    EXPECT_EQ (samples, expected);
    // This rules out both runs agreeing only because both stayed at zero.
    EXPECT_NE (expected[255], 0.0f);
}

TEST (SampleAndHold, ChannelsDetectCrossingsFromTheirOwnHistory)
{
    SampleAndHold sh;
    sh.prepare (2, 48000.0);
    std::vector<float> input (16, 1.0f), out (16);
    std::vector<float> low (16, 0.0f), high (16, 1.0f);

    // Channel 0 ends low, channel 1 ends high; channel 1 then stays high. With one
    // shared history, channel 0's low end would make channel 1's next block start
    // with a false crossing.
    sh.process (input.data(), low.data(), out.data(), 0, 16);
    sh.process (input.data(), high.data(), out.data(), 1, 16); // crossing 1: pending 1
    sh.process (input.data(), low.data(), out.data(), 0, 16);
    sh.process (input.data(), high.data(), out.data(), 1, 16);
    // Channel 1 saw a single crossing, at its first call, which only stored a pending value. So
    // its held value and output are still the initial 0; a false second crossing from channel 0's
    // history would have made them 1.
    EXPECT_EQ (sh.getHeld (1), 0.0f);
    EXPECT_EQ (out[15], 0.0f);
}

TEST (Phasor, APairGivesEachPhaseItsOwnCallsBits)
{
    // Two phases from per-sample rates, run as a pair, against the same two run alone, bit
    // for bit, block after block: with no offset, an offset common to the channels or the
    // channel's own, a shape, a fixed offset, and offsets that carry the phase below zero
    // or past the floats whose fraction is nothing; blocks of many lengths.
    struct Case
    {
        const char* name;
        float fixed;
        float common, own; // 0: no buffer
        float shaped;      // the shape's largest amount; 0: no shape
        int channel;
    };
    const Case cases[] = { { "plain", 0.0f, 0.0f, 0.0f, 0.0f, 0 },
                           { "common offset", 0.0f, 0.37f, 0.0f, 0.0f, 0 },
                           { "own offset", 0.0f, 0.0f, -2.61f, 0.0f, 1 },
                           { "shaped", 0.0f, 0.0f, 0.0f, 0.9f, 0 },
                           { "common offset and shape", 0.0f, -0.83f, 0.0f, 0.9f, 1 },
                           { "shape beyond its range", 0.0f, 0.3f, 0.0f, 6.0f, 0 },
                           { "fixed offset", 0.25f, 0.4f, 0.0f, 0.0f, 0 },
                           { "both offsets", 0.0f, 0.2f, 0.7f, 0.9f, 1 },
                           { "past the fractions", 0.0f, 1.5e7f, 0.0f, 0.0f, 0 } };
    for (const auto& c : cases)
    {
        // Four independent instances share the same setup, so the paired and solo runs start from
        // identical state.
        Phasor paired[2], alone[2];
        for (auto* phasor : { &paired[0], &paired[1], &alone[0], &alone[1] })
        {
            phasor->prepare (2, 48000.0);
            phasor->phaseOffset = c.fixed;
        }
        std::vector<float> rates[2], common (256), own (256), shape (256);
        for (int i = 0; i < 256; ++i)
        {
            // Phase 1's rate swings from -130 to 50 Hz, so that phase runs backward over part of
            // each block.
            rates[0].push_back (5.0f + 3.0f * std::sin (0.05f * (float) i));
            rates[1].push_back (-40.0f + 90.0f * std::cos (0.11f * (float) i));
            common[(size_t) i] = c.common * (1.0f + 0.5f * std::sin (0.3f * (float) i));
            own[(size_t) i] = c.own * (1.0f - 0.25f * std::cos (0.17f * (float) i));
            shape[(size_t) i] = c.shaped * std::sin (0.07f * (float) i);
        }
        // Both entries point at the same buffer, so the own offset applies whichever channel the
        // case picks.
        const float* perChannel[2] = { own.data(), own.data() };
        PhasorParameters p[2];
        for (int k = 0; k < 2; ++k)
        {
            p[k].frequency.setBuffer (rates[k].data());
            // An amount of 0 in a case means no buffer at all, not a buffer of zeros.
            p[k].commonOffset = c.common != 0.0f ? common.data() : nullptr;
            p[k].perChannelOffsets = c.own != 0.0f ? perChannel : nullptr;
            p[k].perChannelOffsetCount = c.own != 0.0f ? 2 : 0;
            p[k].shape = c.shaped != 0.0f ? shape.data() : nullptr;
        }
        std::vector<float> together[2], apart[2];
        for (auto* v : { &together[0], &together[1], &apart[0], &apart[1] })
            v->assign (256, 0.0f);
        int block = 0;
        // p is never advanced, so each block reads the parameter buffers from their start again.
        // No length exceeds the 256 samples they hold.
        for (int n : { 64, 37, 1, 256, 8, 15, 64, 3, 200 })
        {
            Phasor::processPair (paired[0], paired[1], together[0].data(), together[1].data(), n, c.channel, p[0], p[1]);
            for (int k = 0; k < 2; ++k)
            {
                alone[k].process (apart[k].data(), n, c.channel, &p[k]);
                // memcmp compares bit patterns, so a difference in the sign of a zero also fails
                // the test.
                ASSERT_EQ (std::memcmp (together[k].data(), apart[k].data(), sizeof (float) * (size_t) n), 0)
                    << c.name << ", phase " << k + 1 << ", block " << block << " of " << n;
            }
            ++block;
        }
    }
}
