// SPDX-License-Identifier: GPL-3.0-or-later
// Fences wrong LFO waveforms and rates, rates snapped to the wrong step, and a noise sequence that drifts.

#include "dsp/Lfo2.h"
#include "dsp/Noise.h"
#include "dsp/Oscillator.h"
#include "dsp/RandomOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <vector>

using namespace DorvikDSP;

namespace
{
/** The generator as stated: a 32-bit linear congruence read through its low 31 bits. */
std::vector<float> referenceNoise (int count)
{
    // Each value is taken from the state before it is stepped, so the first output comes straight
    // from the seed; the loop then steps the 32-bit state, wrapping mod 2^32.
    std::vector<float> out ((size_t) count);
    uint32_t s = 404933u;
    for (auto& v : out)
    {
        // Masking to 31 bits gives 0 to 2^31 - 1; subtracting 2^30 and dividing by 2^30 maps that
        // onto [-1, 1), so 0 gives -1 and 2^31 - 1 falls just short of 1.
        v = (float) ((double) (int64_t) (s & 0x7FFFFFFFu) - 1073741824.0) / 1073741824.0f;
        s = s * 435898247u + 382842987u;
    }
    return out;
}

// Builds one mono LFO at 48 kHz with a per-sample free rate of 100 Hz, a smoothing time of 0, and
// a sync rate held at 0.25.
struct LfoRun
{
    LfoRun (int sync = Lfo2::freeRunning, int wave = Lfo2::oscillatorWave, int shape = Oscillator::cosine)
    {
        // The modes and shape are set before prepare, so prepare sees the chosen configuration.
        lfo.syncMode = sync;
        lfo.waveMode = wave;
        lfo.oscillator.shape = shape;
        lfo.prepare (1, 48000.0);
        // The 4096-sample buffers are at least as long as any block length the tests pass to run.
        rate.assign (4096, 100.0f);
        smooth.assign (4096, 0.0f);
        params.freeRate.setBuffer (rate.data());
        params.smooth.setBuffer (smooth.data());
        params.syncRate.setConstant (0.25f);
    }

    // Renders length samples in blocks of blockLength with the last block cut to what remains:
    // 48000 in blocks of 512 is 93 full blocks and one of 384.
    std::vector<float> run (int length, int blockLength = 512)
    {
        std::vector<float> out ((size_t) length);
        for (int s = 0; s < length; s += blockLength)
            lfo.process (out.data() + s, std::min (blockLength, length - s), 0, &params);
        return out;
    }

    Lfo2 lfo;
    Lfo2Parameters params;
    std::vector<float> rate, smooth;
};

// Records the index of each sample at or above zero whose predecessor was negative, so a value
// landing exactly on 0 counts as the crossing.
std::vector<int> risingZeroCrossings (const std::vector<float>& s)
{
    std::vector<int> out;
    for (int i = 1; i < (int) s.size(); ++i)
        if (s[(size_t) i - 1] < 0.0f && s[(size_t) i] >= 0.0f)
            out.push_back (i);
    return out;
}

// Records each index whose value differs from the one before; a held value yields no entries until
// it moves.
std::vector<int> changePositions (const std::vector<float>& s)
{
    std::vector<int> out;
    for (int i = 1; i < (int) s.size(); ++i)
        if (s[(size_t) i] != s[(size_t) i - 1])
            out.push_back (i);
    return out;
}
} // namespace

//==============================================================================
TEST (Noise, FollowsItsDeterministicSequence)
{
    Noise noise;
    std::vector<float> out (4096);
    noise.generate (out.data(), 4096);
    // A spot check on the first value, ahead of the full comparison against the reference
    // sequence.
    EXPECT_NEAR (out[0], -0.99962f, 1e-5f);
    EXPECT_EQ (out, referenceNoise (4096));

    // Cut into slices the stream is the same, and a second source runs in step.
    Noise sliced;
    std::vector<float> cut (4096);
    // Slices of 77 samples cover 4096 as 53 full slices and a final 15, so the slice boundaries
    // fall at no power of two.
    for (int s = 0; s < 4096; s += 77)
        sliced.generate (cut.data() + s, std::min (77, 4096 - s));
    EXPECT_EQ (cut, out);

    // After reset, the next sample equals sample 4096 of the reference, which shows reset does not
    // rewind the sequence.
    sliced.reset();
    std::vector<float> after (1);
    sliced.generate (after.data(), 1);
    EXPECT_EQ (after[0], referenceNoise (4097)[4096]) << "reset leaves the state alone";
}

TEST (Noise, IsRoughlyUniformOverMinusOneToOne)
{
    Noise noise;
    std::vector<float> out (4096);
    double sum = 0.0, squares = 0.0;
    for (int block = 0; block < 16; ++block)
    {
        noise.generate (out.data(), 4096);
        for (auto v : out)
        {
            // ASSERT stops at the first value outside [-1, 1), so one bad value cannot flood the
            // output with failures.
            ASSERT_GE (v, -1.0f);
            ASSERT_LT (v, 1.0f);
            sum += v;
            squares += v * v;
        }
    }
    const auto n = 16.0 * 4096.0;
    // Over 65536 samples a uniform source on [-1, 1) has mean 0 and mean square 1/3.
    EXPECT_NEAR (sum / n, 0.0, 0.02);
    EXPECT_NEAR (squares / n, 1.0 / 3.0, 0.02);
}

//==============================================================================
TEST (Oscillator, ShapesFollowTheirFormulasOnAPhaseRamp)
{
    struct Case
    {
        int shape;
        float phase;
        float expected;
    };
    // Shapes are given as raw numbers; shape 5 is not covered.
    const Case cases[] = {
        { 0, 0.0f, 1.0f },
        { 0, 0.25f, 0.0f },
        { 0, 0.5f, -1.0f },
        { 1, 0.25f, 1.0f },
        { 1, 0.75f, -1.0f },
        { 2, 0.0f, 1.0f },
        { 2, 0.25f, 0.0f },
        { 2, 0.5f, -1.0f },
        { 2, 0.75f, 0.0f },
        { 3, 0.0f, -1.0f },
        { 3, 0.75f, 0.5f },
        { 4, 0.2f, -1.0f },
        { 4, 0.7f, 1.0f },
        { 4, 0.5f, 0.5f },
        { 6, 0.0f, 1.0f },
        { 6, 0.75f, -0.5f },
        { 7, 0.3f, 0.3f },
    };

    for (const auto& c : cases)
    {
        Oscillator osc;
        osc.prepare (1, 48000.0);
        osc.shape = c.shape;
        float x = c.phase;
        OscillatorParameters p;
        // With default parameters the buffer's contents are read as the phase and replaced in
        // place by the shape's value.
        osc.process (&x, 1, 0, &p);
        EXPECT_NEAR (x, c.expected, 1e-5f) << "shape " << c.shape << " at " << c.phase;
    }
}

TEST (Oscillator, CosineHasTheLibraryCosinesBitsForEveryPhase)
{
    // Phases over two cycles either way on a fine grid, the quarter turns and their
    // neighbours, the smallest phases (where the cosine rounds to 1), and phases far out
    // of a cycle or not numbers at all, in blocks whose lengths leave every remainder.
    std::vector<float> phases;
    // Steps of 2^-20 from -2 to 2, which is 4194305 phases.
    for (int i = -(1 << 21); i <= (1 << 21); ++i)
        phases.push_back ((float) i / (float) (1 << 20));
    for (float q = -2.0f; q <= 2.0f; q += 0.25f)
    {
        // Two steps toward -3 from each quarter turn, then five values upward, give the turn, its
        // two lower neighbours and its two upper neighbours.
        float p = std::nextafter (std::nextafter (q, -3.0f), -3.0f);
        for (int k = 0; k < 5; ++k, p = std::nextafter (p, 3.0f))
            phases.push_back (p);
    }
    // Multiplying by 1.01 each time walks through every scale from 1e-9 to 1e-2, with both signs.
    for (float p = 1.0e-9f; p < 1.0e-2f; p *= 1.01f)
    {
        phases.push_back (p);
        phases.push_back (-p);
    }
    for (float p : { 19.1f, -19.2f, 1.0e6f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
        phases.push_back (p);

    // Without an offset, and with the LFO's quarter turn, which wraps the phase first.
    int differing = 0;
    // The 0.75 offset is the LFO's quarter turn; 0 tests the bare cosine.
    for (const float offset : { 0.0f, 0.75f })
    {
        Oscillator osc;
        osc.prepare (1, 48000.0);
        osc.shape = Oscillator::cosine;
        osc.phaseOffsets[Oscillator::cosine] = offset;
        OscillatorParameters params;
        std::vector<float> out (phases);
        // Block lengths cycle through 1, 2, ..., 67 and back to 1, so every remainder a vectorised
        // path can leave occurs.
        for (size_t done = 0, block = 1; done < out.size(); done += block, block = block % 67 + 1)
            osc.process (out.data() + done, (int) std::min (block, out.size() - done), 0, &params);

        for (size_t i = 0; i < phases.size(); ++i)
        {
            float turns = phases[i];
            if (offset > 0.0f)
                turns = (turns + offset) - std::trunc (turns + offset);
            // The expected value multiplies by the float nearest 2π, so the oscillator has to form
            // its argument the same way to match it bit for bit.
            const float expected = std::cos (turns * 6.2831855f);
            // memcmp compares bit patterns, so a NaN must match the library's NaN and -0 must
            // match -0; the post-increment keeps counting every mismatch but reports only the
            // first five.
            if (std::memcmp (&expected, &out[i], sizeof (float)) != 0 && differing++ < 5)
                ADD_FAILURE() << "phase " << phases[i] << " offset " << offset << ": " << out[i] << " against " << expected;
        }
    }
    EXPECT_EQ (differing, 0);
}

TEST (Oscillator, NoiseShapeIgnoresThePhase)
{
    Oscillator osc;
    osc.prepare (1, 48000.0);
    osc.shape = Oscillator::noise;
    std::vector<float> s (64, 0.3f);
    OscillatorParameters p;
    osc.process (s.data(), 64, 0, &p);
    // The phase input of 0.3 is thrown away: a fresh oscillator's noise starts at the same point
    // as the reference sequence.
    const auto reference = referenceNoise (64);
    EXPECT_EQ (s, reference);
}

TEST (Oscillator, OwnPhasorRunsAtTheGivenFrequency)
{
    Oscillator osc;
    osc.prepare (1, 48000.0);
    osc.shape = Oscillator::risingSaw;
    OscillatorParameters p;
    // With externalPhase off the buffer is output only, and the oscillator advances its own phase
    // at the frequency given.
    p.externalPhase = false;
    p.frequency.setConstant (480.0f);
    std::vector<float> s (200);
    // 480 Hz at 48 kHz is 100 samples per cycle: the phase rises 0.01 per sample, so the saw
    // starts at -1 and passes 0 at sample 50.
    osc.process (s.data(), 200, 0, &p);
    EXPECT_FLOAT_EQ (s[0], -1.0f);
    EXPECT_NEAR (s[50], 0.0f, 1e-5f);
    // All 199 neighbouring pairs differ, so the saw never repeats a value within the 200 samples.
    EXPECT_EQ (changePositions (s).size(), 199u);
}

//==============================================================================
TEST (Lfo, WaveformsStartWhereExpectedAndRunAtTheFreeRate)
{
    struct Case
    {
        int shape;
        float first;
        bool risingAtStart;
    };
    // Cosine starting at 0 and rising is what the LFO's quarter-turn offset produces; the falling
    // ramp alone starts at the top and descends.
    const Case cases[] = { { Oscillator::cosine, 0.0f, true }, { Oscillator::triangle, 0.0f, true }, { Oscillator::risingSaw, -1.0f, true }, { Oscillator::fallingRamp, 1.0f, false } };

    for (const auto& c : cases)
    {
        LfoRun r (Lfo2::freeRunning, Lfo2::oscillatorWave, c.shape);
        // 48000 samples at 100 Hz is 100 cycles, which leaves room for the 90 crossings required
        // below.
        const auto out = r.run (48000);
        EXPECT_NEAR (out[0], c.first, 1e-5f) << c.shape;
        EXPECT_EQ (out[1] > out[0], c.risingAtStart) << c.shape;
        EXPECT_NEAR (*std::max_element (out.begin(), out.end()), 1.0f, 1e-3f) << c.shape;
        EXPECT_NEAR (*std::min_element (out.begin(), out.end()), -1.0f, 1e-3f) << c.shape;

        // 100 Hz at 48 kHz: 480 samples per cycle.
        const auto crossings = risingZeroCrossings (out);
        ASSERT_GE (crossings.size(), 90u) << c.shape;
        // Averaging over all the gaps, (last - first) / (count - 1), holds the period to within
        // 0.01 of a sample rather than rounding each gap to whole samples.
        EXPECT_NEAR ((crossings.back() - crossings.front()) / (double) (crossings.size() - 1), 480.0, 0.01) << c.shape;
    }
}

TEST (Lfo, SquareStartsHighAndSwitchesEveryHalfCycle)
{
    LfoRun r (Lfo2::freeRunning, Lfo2::oscillatorWave, Oscillator::square);
    const auto out = r.run (4800);
    // The check starts at out[1], so out[0] plays no part in it.
    EXPECT_EQ (out[1], 1.0f);

    // A phase landing exactly on the half gives one sample of 0.5 between the levels.
    std::vector<int> flips;
    float level = out[1];
    for (int i = 2; i < (int) out.size(); ++i)
    {
        const auto v = out[(size_t) i];
        ASSERT_TRUE (v == 1.0f || v == -1.0f || v == 0.5f) << v;
        // Only a full level that differs from the current one counts as a flip, so the 0.5
        // transition sample neither counts nor resets the level.
        if ((v == 1.0f || v == -1.0f) && v != level)
        {
            flips.push_back (i);
            level = v;
        }
    }

    ASSERT_GE (flips.size(), 18u);
    for (size_t k = 0; k + 1 < flips.size(); ++k)
        EXPECT_NEAR (flips[k + 1] - flips[k], 240, 1);
}

TEST (Lfo, TriangleIsLinear)
{
    LfoRun r (Lfo2::freeRunning, Lfo2::oscillatorWave, Oscillator::triangle);
    const auto out = r.run (480);
    // Rising from 0 at 4/480 per sample until the peak a quarter cycle in.
    for (int i = 0; i < 120; ++i)
        ASSERT_NEAR (out[(size_t) i], i * 4.0f / 480.0f, 1e-4f) << i;
    EXPECT_NEAR (out[240], 0.0f, 1e-4f);
}

TEST (Lfo, SyncRatesSnapToTheTableUnlessTripletsAreAllowed)
{
    struct Case
    {
        float requested;
        bool triplets;
        float expected;
    };
    // Without triplets, a rate absent from the table drops to the next entry below (1/3 to 1/4,
    // 1/6 to 1/8, 1/24 to 1/32), while entries such as 0.375 and 5/16 pass unchanged; allowing
    // triplets passes any value, even 0.3.
    const Case cases[] = {
        { 1.0f / 3.0f, false, 0.25f },
        { 0.375f, false, 0.375f },
        { 0.3f, false, 0.25f },
        { 1.0f / 3.0f, true, 1.0f / 3.0f },
        { 5.0f / 16.0f, false, 5.0f / 16.0f },
        { 1.0f / 6.0f, false, 0.125f },
        { 1.0f / 24.0f, false, 1.0f / 32.0f },
        { 1.0f / 64.0f, false, 1.0f / 64.0f },
        { 128.0f, false, 128.0f },
        { 0.3f, true, 0.3f },
    };

    for (const auto& c : cases)
    {
        LfoRun r (Lfo2::tempo, Lfo2::oscillatorWave, Oscillator::risingSaw);
        r.lfo.allowTriplets = c.triplets;
        r.lfo.tempoPhasor.beatsPerSecond = 2.0; // 120 bpm, 4 beats a bar
        r.params.syncRate.setConstant (c.requested);
        // Rendering a block makes process apply the requested sync rate, which is then read back
        // from tempoPhasor.rate.
        r.run (64);
        EXPECT_FLOAT_EQ (r.lfo.tempoPhasor.rate, c.expected) << c.requested;
    }

    // Nothing smaller in the table: the rate stays as it was.
    Lfo2 lfo;
    lfo.tempoPhasor.rate = 0.5f;
    // A request below every table entry returns the rate already set on the phasor, here 0.5,
    // rather than a table value.
    EXPECT_EQ (lfo.snapSyncRate (1.0f / 300.0f), 0.5f);
}

TEST (Lfo, SnappedRateSetsTheMeasuredPeriod)
{
    for (bool triplets : { false, true })
    {
        LfoRun r (Lfo2::tempo, Lfo2::oscillatorWave, Oscillator::risingSaw);
        r.lfo.allowTriplets = triplets;
        r.lfo.tempoPhasor.beatsPerSecond = 2.0;
        r.params.syncRate.setConstant (1.0f / 3.0f);
        const auto out = r.run (96000, 4096);
        const auto crossings = risingZeroCrossings (out);
        ASSERT_GE (crossings.size(), 2u);
        // A quarter bar at 120 bpm lasts 0.5 s; a third of a bar 2/3 s.
        const auto expected = triplets ? 32000.0 : 24000.0;
        // The gap between the first two rising crossings of the saw measures exactly one cycle.
        EXPECT_NEAR (crossings[1] - crossings[0], expected, 1.0) << triplets;
    }
}

TEST (Lfo, LockedModeFollowsTheHostAndStoppedTransportRunsFree)
{
    LfoRun locked (Lfo2::tempoLocked, Lfo2::oscillatorWave, Oscillator::risingSaw);
    locked.params.syncRate.setConstant (1.0f);
    locked.lfo.tempoPhasor.playing = true;
    locked.lfo.tempoPhasor.hostPosition = 6.0;
    // With transport playing, the position 6.0 puts the saw's phase at one half, where the saw
    // crosses 0.
    EXPECT_NEAR (locked.run (64)[0], 0.0f, 1e-5f); // half a bar in: the saw's middle

    LfoRun stoppedLocked (Lfo2::tempoLocked), tempo (Lfo2::tempo);
    stoppedLocked.lfo.tempoPhasor.hostPosition = 6.0;
    // With transport not playing, locked mode ignores the host position and renders bit for bit
    // what plain tempo mode does.
    EXPECT_EQ (stoppedLocked.run (9000), tempo.run (9000));
}

TEST (Lfo, RandomModeHoldsOneNoiseValuePerCycle)
{
    LfoRun r (Lfo2::freeRunning, Lfo2::randomWave);
    // Blocks of 500 samples put each 480-sample cycle boundary at a different place inside a
    // block.
    const auto out = r.run (48000, 500);
    const auto noise = referenceNoise (48000);
    const auto changes = changePositions (out);
    ASSERT_GE (changes.size(), 95u);

    for (size_t k = 0; k < changes.size(); ++k)
    {
        if (k > 0)
        {
            // Each change comes exactly one cycle of 480 samples after the last.
            EXPECT_EQ (changes[k] - changes[k - 1], 480) << k;
        }
        // The value from each change on is the noise captured one cycle earlier.
        EXPECT_EQ (out[(size_t) changes[k]], noise[(size_t) (changes[k] - 480)]) << k;
    }

    // Counting starts at the first change, so any value held before the first capture is left out.
    std::set<float> distinct (out.begin() + changes[0], out.end());
    EXPECT_GE (distinct.size(), 90u);

    LfoRun twin (Lfo2::freeRunning, Lfo2::randomWave);
    // The twin uses 4096-sample blocks, so the held values do not depend on how the stream is cut.
    EXPECT_EQ (twin.run (48000, 4096), out) << "sources in step give the same values";
}

TEST (Lfo, ScaleDrivesIntoTheClampAndOffsetShifts)
{
    LfoRun r (Lfo2::freeRunning, Lfo2::oscillatorWave, Oscillator::triangle);
    // A scale of 2 drives the triangle to ±2, and the output clamp then pins it at ±1.
    std::vector<float> scale (4096, 2.0f), offset (4096, 0.0f);
    r.params.scale.setBuffer (scale.data());
    r.params.offset.setBuffer (offset.data());
    const auto out = r.run (4096);
    EXPECT_EQ (*std::max_element (out.begin(), out.end()), 1.0f);
    EXPECT_EQ (*std::min_element (out.begin(), out.end()), -1.0f);
    // More than 400 samples exactly at 1 show flat tops cut by the clamp, not single peaks that
    // happen to touch 1.
    EXPECT_GT (std::count (out.begin(), out.end(), 1.0f), 400);

    LfoRun shifted (Lfo2::freeRunning, Lfo2::oscillatorWave, Oscillator::triangle);
    // A scale of 0.5 followed by an offset of -0.5 maps the range [-1, 1] onto [-1, 0].
    std::vector<float> half (4096, 0.5f), minusHalf (4096, -0.5f);
    shifted.params.scale.setBuffer (half.data());
    shifted.params.offset.setBuffer (minusHalf.data());
    const auto s = shifted.run (4096);
    EXPECT_NEAR (*std::max_element (s.begin(), s.end()), 0.0f, 1e-4f);
    EXPECT_NEAR (*std::min_element (s.begin(), s.end()), -1.0f, 1e-4f);
}

TEST (Lfo, UnknownModesPassTheBlockOn)
{
    // Sync mode 7 is not a known mode, so no phase is generated, and the saw reads the buffer's
    // 0.75 as its phase and gives 0.5.
    LfoRun r (7, Lfo2::oscillatorWave, Oscillator::risingSaw);
    std::vector<float> out (64, 0.75f);
    r.lfo.process (out.data(), 64, 0, &r.params);
    EXPECT_FLOAT_EQ (out[0], 0.5f);

    // With neither sync mode 7 nor wave mode 9 known, the block leaves process unchanged.
    LfoRun both (7, 9);
    std::vector<float> passed (64, 0.3f);
    both.lfo.process (passed.data(), 64, 0, &both.params);
    EXPECT_FLOAT_EQ (passed[63], 0.3f);
}

TEST (Lfo, FilterAndSmootherRoundTheSquare)
{
    LfoRun raw (Lfo2::freeRunning, Lfo2::oscillatorWave, Oscillator::square);
    LfoRun soft (Lfo2::freeRunning, Lfo2::oscillatorWave, Oscillator::square);
    soft.lfo.filterOn = true;
    soft.lfo.smoothOn = true;
    // A smoothing time of 2 ms, together with the low-pass, spreads each jump of 2 over many
    // samples.
    soft.smooth.assign (4096, 2.0f);

    auto largestStep = [] (const std::vector<float>& s) {
        float m = 0.0f;
        for (size_t i = 1; i < s.size(); ++i)
            m = std::max (m, std::abs (s[i] - s[i - 1]));
        return m;
    };

    // The raw square has at least one transition that goes straight from one level to the other, a
    // step of exactly 2, with no 0.5 sample between.
    EXPECT_EQ (largestStep (raw.run (4800)), 2.0f);
    EXPECT_LT (largestStep (soft.run (4800)), 0.2f);
}

TEST (Lfo, ConstantFreeRateIsHonoured)
{
    LfoRun r (Lfo2::freeRunning, Lfo2::oscillatorWave, Oscillator::risingSaw);
    // setConstant replaces the rate buffer; at 100 Hz the saw reaches the middle of its cycle, 0,
    // at sample 240.
    r.params.freeRate.setConstant (100.0f);
    const auto out = r.run (4800);
    EXPECT_NEAR (out[240], 0.0f, 1e-4f);
}

TEST (Lfo, APairRunsEachLfoAsItsOwnCallDoes)
{
    // Two LFOs run side by side against the same two alone, bit for bit, block after
    // block: low-passes that agree (one pass for both), one low-pass off, and designs that
    // differ (another sample rate); then blocks of other lengths, which end between the
    // samples a pass takes together.
    struct Case
    {
        bool firstFiltered, secondFiltered;
        double secondRate;
    };
    for (const Case c : { Case { true, true, 48000.0 }, Case { true, false, 48000.0 }, Case { false, true, 48000.0 },
                          Case { true, true, 44100.0 } })
    {
        // The constructor prepares at 48 kHz; make prepares again at the rate the case asks for,
        // after setting filterOn, so the low-pass is designed for that rate.
        const auto make = [] (int shape, bool filtered, double rate, float hz, float smoothMs) {
            auto r = std::make_unique<LfoRun> (Lfo2::freeRunning, Lfo2::oscillatorWave, shape);
            r->lfo.filterOn = filtered;
            r->lfo.smoothOn = true;
            r->lfo.prepare (1, rate);
            r->rate.assign (4096, hz);
            r->smooth.assign (4096, smoothMs);
            return r;
        };
        const auto pairedFirst = make (Oscillator::square, c.firstFiltered, 48000.0, 5.0f, 0.0f);
        const auto pairedSecond = make (Oscillator::cosine, c.secondFiltered, c.secondRate, 3.3f, 2.0f);
        const auto aloneFirst = make (Oscillator::square, c.firstFiltered, 48000.0, 5.0f, 0.0f);
        const auto aloneSecond = make (Oscillator::cosine, c.secondFiltered, c.secondRate, 3.3f, 2.0f);
        std::vector<float> paired[2], alone[2];
        // The output buffers hold 256 samples, the longest block in lengths.
        for (auto* v : { &paired[0], &paired[1], &alone[0], &alone[1] })
            v->assign (256, 0.0f);
        // 200 blocks of 64 let the filters and smoothers settle; the odd lengths after them end
        // blocks part way through the samples a paired pass takes together.
        std::vector<int> lengths (200, 64);
        for (int n : { 37, 5, 1, 130, 63, 2, 256, 3 })
            lengths.push_back (n);
        for (size_t block = 0; block < lengths.size(); ++block)
        {
            const int n = lengths[block];
            Lfo2::processPair (pairedFirst->lfo, pairedSecond->lfo, paired[0].data(), paired[1].data(), n, 0, pairedFirst->params,
                               pairedSecond->params);
            aloneFirst->lfo.process (alone[0].data(), n, 0, &aloneFirst->params);
            aloneSecond->lfo.process (alone[1].data(), n, 0, &aloneSecond->params);
            // memcmp demands identical bits, so a pairing that reorders floating-point work fails
            // even when the difference is tiny.
            for (int k = 0; k < 2; ++k)
                ASSERT_EQ (std::memcmp (paired[k].data(), alone[k].data(), sizeof (float) * (size_t) n), 0)
                    << "LFO " << k + 1 << ", block " << block << " of " << n << ", case " << c.firstFiltered << c.secondFiltered << " "
                    << c.secondRate;
        }
    }
}
