// SPDX-License-Identifier: GPL-3.0-or-later
// Fences wrong level laws: gain conversion, the dry/wet crossfade, follower times and meter hold.

#include "dsp/DryWet.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/Gain.h"
#include "dsp/PeakMeter.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

#include <cmath>
#include <vector>

using namespace SignalMeasure;

namespace
{
// Checks the level units against fixed numbers: decibel gain, the dry/wet crossfade, envelope
// follower attack and release times, and the peak meter's 1024-sample hold. Each test runs a unit
// over synthetic signals and compares the result with an amplitude measured at one frequency, with
// per-sample expected values, or with the bytes of a reference worked out separately. `constant`
// builds flat input buffers, and `lastWindowDecibels` independently models what the meter should
// read. `FollowerRun` wraps a one-channel follower with a default parameter set that tests change
// before calling `run`. Several tests compare a unit that keeps state between blocks against a
// fresh or unshared unit byte for byte, so a zero's sign and NaN bits must match too.
std::vector<float> constant (int length, float value) { return std::vector<float> ((size_t) length, value); }

/** The level a meter in dB should show after history: its loudest of the last 1024
    samples (NaN counts as nothing). */
float lastWindowDecibels (const std::vector<float>& history)
{
    float peak = 0.0f;
    // The scan starts at max(0, size − 1024); for example, a history of 3000 samples is scanned
    // from index 1976 to 2999.
    for (size_t i = history.size() > 1024 ? history.size() - 1024 : 0; i < history.size(); ++i)
        if (std::fabs (history[i]) > peak)
            peak = std::fabs (history[i]);
    // The 1e-6 floor turns silence into exactly −120 dB, which is the reading the meter tests
    // expect for a silent or untouched channel.
    return 20.0f * std::log10 (std::max (peak, 0.000001f));
}
} // namespace

//==============================================================================
TEST (Gain, ConstantDecibelsScaleMeasuredAmplitude)
{
    struct Case
    {
        float db;
        double expectedGain;
    };
    // These are 20·log10 pairs: −6.0206 dB is a factor of 0.5, and −100 dB is 10^(−5).
    const Case cases[] = { { 0.0f, 1.0 }, { -6.0206f, 0.5 }, { 6.0206f, 2.0 }, { -20.0f, 0.1 }, { -100.0f, 1.0e-5 } };

    for (const auto& c : cases)
    {
        Gain gain;
        gain.prepare (1, 48000.0);
        // One second at 48 kHz holds exactly 1000 cycles of the 1 kHz tone.
        auto s = sine (1000.0, 48000.0, 48000);
        GainParameters p;
        p.gainDb.setConstant (c.db);
        gain.process (s.data(), (int) s.size(), &p);
        // The measured amplitude is divided by the expected gain and compared with 1, so the same
        // relative tolerance applies from 1e-5 up to 2.0.
        EXPECT_NEAR (amplitudeAt (s, 1000.0, 48000.0, 0, 48000) / c.expectedGain, 1.0, 1.0e-4) << c.db << " dB";
    }
}

TEST (Gain, ZeroDecibelsLeavesSamplesUnchanged)
{
    // No prepare call is made here; at 0 dB the samples must come out identical to the input under
    // vector ==.
    Gain gain;
    auto s = sine (440.0, 44100.0, 512);
    const auto original = s;
    GainParameters p;
    p.gainDb.setConstant (0.0f);
    gain.process (s.data(), 512, &p);
    EXPECT_EQ (s, original);
}

TEST (Gain, BufferFormAppliesEachSampleItsOwnGain)
{
    Gain gain;
    std::vector<float> db = { 0.0f, -6.0206f, -20.0f, 6.0206f };
    // With an input of all ones, each output sample equals the linear factor of its own decibel
    // entry.
    auto s = constant (4, 1.0f);
    GainParameters p;
    p.gainDb.setBuffer (db.data());
    gain.process (s.data(), 4, &p);
    EXPECT_NEAR (s[0], 1.0f, 1e-5f);
    EXPECT_NEAR (s[1], 0.5f, 1e-5f);
    EXPECT_NEAR (s[2], 0.1f, 1e-5f);
    EXPECT_NEAR (s[3], 2.0f, 1e-5f);
}

TEST (Gain, BufferFlagOffUsesTheConstant)
{
    Gain gain;
    std::vector<float> db (8, -20.0f);
    auto s = constant (8, 1.0f);
    GainParameters p;
    // The buffer holds −20 dB, so a result of exactly 1.0 shows that the buffer is ignored when
    // useBuffer is false and the constant 0 dB is used.
    p.gainDb.value = 0.0f;
    p.gainDb.buffer = db.data();
    p.gainDb.useBuffer = false;
    gain.process (s.data(), 8, &p);
    EXPECT_FLOAT_EQ (s[7], 1.0f);
}

TEST (Gain, SharedFactorsGiveEveryUnitWhatItWorksOutAlone)
{
    // Units that share their factors meet the same decibels, other decibels, the same
    // decibels over fewer samples, and blocks that differ only in a zero's sign or a NaN.
    std::vector<float> ramp (64), other (64);
    for (int i = 0; i < 64; ++i)
    {
        // The ramp runs from −30 dB up to +1.5 dB in 0.5 dB steps; −30 + 0.5·60 lands on +0 at
        // index 60.
        ramp[(size_t) i] = -30.0f + 0.5f * (float) i;
        // This curve runs from +6 dB down to −9.75 dB, so it differs from the ramp at every index.
        other[(size_t) i] = 6.0f - 0.25f * (float) i;
    }
    auto negativeZero = ramp; // ramp[60] is +0
    negativeZero[60] = -0.0f;
    auto withNaN = ramp;
    withNaN[3] = std::numeric_limits<float>::quiet_NaN();
    struct Block
    {
        const std::vector<float>* db;
        int count;
    };
    // The ramp returns between every variant, so any factors kept from the previous block must be
    // redone when the decibels, the count, a zero's sign or a NaN differ.
    const Block blocks[] = { { &ramp, 64 }, { &ramp, 64 }, { &other, 64 }, { &ramp, 40 }, { &ramp, 64 }, { &negativeZero, 64 }, { &ramp, 64 }, { &withNaN, 64 }, { &ramp, 64 } };

    Gain::SharedFactors shared;
    // A capacity of 64 matches the longest block in the list.
    shared.setCapacity (64);
    std::array<Gain, 3> sharing, alone;
    // Both sets of units get the same block capacity; only the first set is given the shared
    // factors.
    for (auto* units : { &sharing, &alone })
        for (auto& unit : *units)
        {
            unit.setBlockCapacity (64);
            if (units == &sharing)
                unit.shareFactors (&shared);
        }

    int b = 0;
    for (const auto& block : blocks)
    {
        for (size_t u = 0; u < sharing.size(); ++u)
        {
            GainParameters p;
            p.gainDb.setBuffer (block.db->data());
            // Each unit gets a left sine at a different frequency, so the units in one block do
            // not see the same input.
            auto left = sine (440.0 * (double) (u + 1), 48000.0, block.count), right = constant (block.count, 0.5f);
            auto leftAlone = left, rightAlone = right;
            sharing[u].processStereo (left.data(), right.data(), block.count, &p);
            alone[u].processStereo (leftAlone.data(), rightAlone.data(), block.count, &p);
            // memcmp compares raw bytes, so +0 against −0 or differing NaN bits count as
            // mismatches, unlike a float comparison; ASSERT stops at the first bad block.
            ASSERT_EQ (0, std::memcmp (left.data(), leftAlone.data(), sizeof (float) * left.size())) << "block " << b << ", unit " << u;
            ASSERT_EQ (0, std::memcmp (right.data(), rightAlone.data(), sizeof (float) * right.size())) << "block " << b << ", unit " << u;
        }
        ++b;
    }
}

TEST (Gain, AKeptSettledFactorIsTheOneWorkedOutAgain)
{
    // Settled decibels that move, stand still, come back to an earlier value, cross a zero's
    // sign and meet infinities and NaN: each block is scaled by the very factor worked out
    // afresh, in a unit, in one reset midway and in one made midway (as after a restore).
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The sequence moves, repeats −6, returns to −6 after 3.5, crosses −0/+0, meets ±infinity,
    // repeats NaN, then settles again.
    const float decibels[] = { 0.0f, -6.0f, -6.0f, 3.5f, -6.0f, -0.0f, 0.0f, inf, -inf, nan, nan, -6.0f, 12.25f, 0.0f };
    Gain unit, resetUnit;
    std::unique_ptr<Gain> late;
    for (auto* g : { &unit, &resetUnit })
        g->setBlockCapacity (64);
    int b = 0;
    for (const float db : decibels)
    {
        // At block 4 (−6 dB after 3.5 dB), one unit is reset and a new one is created, so both
        // start from no kept factor while the first unit still holds one.
        if (b == 4)
        {
            resetUnit.reset();
            late = std::make_unique<Gain>();
            late->setBlockCapacity (64);
        }
        const auto settled = constant (64, db);
        GainParameters p;
        p.gainDb.setBuffer (settled.data());
        // The static settledFactor is the reference, and every expected sample is the input times
        // this value.
        const float plain = Gain::settledFactor (db);
        for (auto* g : { &unit, &resetUnit, late.get() })
        {
            // The unit created later stays null for blocks 0 through 3, so only two units run
            // there.
            if (g == nullptr)
                continue;
            auto left = sine (440.0, 48000.0, 64), right = constant (64, -0.75f);
            auto expectedLeft = left, expectedRight = right;
            for (size_t i = 0; i < 64; ++i)
            {
                expectedLeft[i] *= plain;
                expectedRight[i] *= plain;
            }
            g->processStereo (left.data(), right.data(), 64, &p);
            ASSERT_EQ (0, std::memcmp (left.data(), expectedLeft.data(), sizeof (float) * 64)) << "block " << b << ", " << db << " dB";
            ASSERT_EQ (0, std::memcmp (right.data(), expectedRight.data(), sizeof (float) * 64)) << "block " << b << ", " << db << " dB";
            // The factor a unit holds for these decibels must have the same bits as the fresh one,
            // which covers NaN and signed zero as well.
            const float kept = g->heldSettledFactor (db);
            ASSERT_EQ (0, std::memcmp (&kept, &plain, sizeof kept)) << "block " << b << ", " << db << " dB";
        }
        ++b;
    }
}

//==============================================================================
TEST (DryWet, DoubledCrossfadeLaw)
{
    struct Case
    {
        float percent;
        double dry;
        double wet;
    };
    // This is 0.5^1.5 ≈ 0.3536, the expected moving-side gain at 25% and 75%.
    const double curve = std::pow (0.5, 1.5);
    // Dry stays at 1 up to 50% and wet is 1 from 50%; −20% and 150% must read like 0% and 100%.
    const Case cases[] = {
        { 0.0f, 1.0, 0.0 }, { 25.0f, 1.0, curve }, { 50.0f, 1.0, 1.0 }, { 75.0f, curve, 1.0 }, { 100.0f, 0.0, 1.0 }, { -20.0f, 1.0, 0.0 }, { 150.0f, 0.0, 1.0 }
    };

    for (const auto& c : cases)
    {
        DorvikDSP::DryWet dryWet;
        // Dry and wet at different frequencies so each gain is measured on its own.
        const auto dry = sine (500.0, 48000.0, 48000);
        const auto wet = sine (3000.0, 48000.0, 48000);
        std::vector<float> out (48000);
        ParameterValue mix;
        mix.setConstant (c.percent);

        // Twelve blocks of 4000 samples check that block edges do not disturb a constant mix
        // measured over the whole second.
        for (int start = 0; start < 48000; start += 4000)
            dryWet.mix (dry.data() + start, wet.data() + start, out.data() + start, 4000, mix);

        // The 500 Hz and 3000 Hz parts are measured separately, giving the dry gain and the wet
        // gain on their own.
        EXPECT_NEAR (amplitudeAt (out, 500.0, 48000.0, 0, 48000), c.dry, 1e-4) << c.percent << " %";
        EXPECT_NEAR (amplitudeAt (out, 3000.0, 48000.0, 0, 48000), c.wet, 1e-4) << c.percent << " %";
    }
}

TEST (DryWet, PlainCrossfadeIsLinearAndPerSample)
{
    DorvikDSP::DryWet dryWet;
    // With the doubled crossfade off and dry at +1, wet at −1, each output is 1 − 2·fraction: 25%
    // gives 0.5 and 50% gives 0.
    dryWet.doubledCrossfade = false;
    std::vector<float> percent = { 0.0f, 25.0f, 50.0f, 100.0f };
    const auto dry = constant (4, 1.0f);
    const auto wet = constant (4, -1.0f);
    std::vector<float> out (4);
    ParameterValue mix;
    mix.setBuffer (percent.data());
    dryWet.mix (dry.data(), wet.data(), out.data(), 4, mix);
    EXPECT_FLOAT_EQ (out[0], 1.0f);
    EXPECT_FLOAT_EQ (out[1], 0.5f);
    EXPECT_FLOAT_EQ (out[2], 0.0f);
    EXPECT_FLOAT_EQ (out[3], -1.0f);
}

//==============================================================================
struct FollowerRun
{
    explicit FollowerRun (double rate) { follower.prepare (1, rate); }

    // The input is taken by value and processed in place on channel 0, so the returned copy holds
    // the follower's output.
    std::vector<float> run (std::vector<float> input)
    {
        follower.process (input.data(), (int) input.size(), 0, &params);
        return input;
    }

    EnvelopeFollower follower;
    // The defaults are 10 ms attack and release, full amount and 0 dB input gain.
    EnvelopeFollowerParameters params = [] {
        EnvelopeFollowerParameters p;
        p.attackMs.setConstant (10.0f);
        p.releaseMs.setConstant (10.0f);
        p.amount.setConstant (1.0f);
        p.inputGain.gainDb.setConstant (0.0f);
        return p;
    }();
};

namespace
{
// Returns −1 when no sample reaches the level.
int firstIndexAtLeast (const std::vector<float>& s, float level)
{
    for (int i = 0; i < (int) s.size(); ++i)
        if (s[(size_t) i] >= level)
            return i;
    return -1;
}
} // namespace

TEST (EnvelopeFollower, AttackReachesTheLevelInTheAttackTime)
{
    FollowerRun f (48000.0);
    const auto out = f.run (constant (2048, 0.25f));

    // Level sqrt(0.25) = 0.5 reached after 10 ms = 480 samples; output is its square.
    EXPECT_EQ (firstIndexAtLeast (out, 0.25f - 1e-6f), 480);
    // In the root domain, halfway through 480 samples gives 0.25, and the square of that is
    // 0.0625.
    EXPECT_NEAR (out[240], 0.25f * 0.25f, 1e-5f); // halfway up in the root domain
    EXPECT_FLOAT_EQ (out[2047], 0.25f);
    // The envelope itself is kept in the root domain, so it reads 0.5 for an input of 0.25.
    EXPECT_NEAR (f.follower.getEnvelope (0), 0.5f, 1e-6f);
}

TEST (EnvelopeFollower, AttackTimeScalesWithTheSetting)
{
    for (float ms : { 1.0f, 5.0f, 20.0f, 40.0f })
    {
        FollowerRun f (48000.0);
        f.params.attackMs.setConstant (ms);
        const auto out = f.run (constant (4096, 1.0f));
        // At 48 kHz there are 48 samples per ms, so 20 ms is expected at index 960, with ±1
        // allowed for rounding.
        EXPECT_NEAR (firstIndexAtLeast (out, 1.0f - 1e-5f), (int) (ms * 48.0f), 1) << ms << " ms";
    }
}

TEST (EnvelopeFollower, ReleaseFallsInTheReleaseTime)
{
    FollowerRun f (48000.0);
    // A zero attack lets the envelope reach 0.5 within the 64 warm-up samples.
    f.params.attackMs.setConstant (0.0f);
    f.run (constant (64, 0.25f));
    ASSERT_NEAR (f.follower.getEnvelope (0), 0.5f, 1e-6f);

    f.params.releaseMs.setConstant (20.0f);
    const auto out = f.run (constant (2048, 0.0f));
    // A 20 ms release is 960 samples; at 480 the root has fallen to 0.25, which squares to 0.0625.
    EXPECT_NEAR (out[480], 0.25f * 0.25f, 1e-5f);
    // The fall is still above zero at 950 and has reached zero by 960 and after, so it ends at the
    // release time.
    EXPECT_GT (out[950], 0.0f);
    EXPECT_NEAR (out[960], 0.0f, 1e-9f);
    EXPECT_EQ (out[1000], 0.0f);
}

TEST (EnvelopeFollower, ZeroReleaseDropsAtOnce)
{
    FollowerRun f (48000.0);
    f.params.attackMs.setConstant (0.0f);
    f.run (constant (64, 0.25f));
    f.params.releaseMs.setConstant (0.0f);
    const auto out = f.run (constant (64, 0.0f));
    // With a zero release, the output is already 0 at the second sample.
    EXPECT_EQ (out[1], 0.0f);
    EXPECT_EQ (f.follower.getEnvelope (0), 0.0f);
}

TEST (EnvelopeFollower, AmountAndInputGainShapeTheOutput)
{
    FollowerRun f (48000.0);
    f.params.attackMs.setConstant (0.0f);
    f.params.amount.setConstant (0.5f);
    f.params.inputGain.gainDb.setConstant (6.0206f);
    const auto out = f.run (constant (64, 0.25f));
    // 0.25 doubled to 0.5: envelope sqrt(0.5), squared back to 0.5, times 0.5.
    EXPECT_NEAR (out[63], 0.25f, 1e-5f);
}

TEST (EnvelopeFollower, ChannelsKeepSeparateEnvelopes)
{
    EnvelopeFollower follower;
    follower.prepare (2, 48000.0);
    // `defaults` is used here only for its parameter set; its own follower is never run.
    FollowerRun defaults (48000.0);
    auto loud = constant (512, 1.0f);
    auto quiet = constant (512, 0.0f);
    follower.process (loud.data(), 512, 0, &defaults.params);
    follower.process (quiet.data(), 512, 1, &defaults.params);
    EXPECT_GT (follower.getEnvelope (0), 0.9f);
    EXPECT_EQ (follower.getEnvelope (1), 0.0f);
    // reset clears every channel's envelope, not only the last one processed.
    follower.reset();
    EXPECT_EQ (follower.getEnvelope (0), 0.0f);
}

TEST (EnvelopeFollower, ZeroSampleRateDoesNotDivideByZero)
{
    FollowerRun f (0.0);
    const auto out = f.run (constant (64, 0.25f));
    for (auto v : out)
        ASSERT_TRUE (std::isfinite (v));
    // With a 0 Hz rate, the test expects the envelope to reach the level within 64 samples and
    // every output to be finite.
    EXPECT_NEAR (f.follower.getEnvelope (0), 0.5f, 1e-6f);
}

//==============================================================================
TEST (PeakMeter, ImpulseHoldsForTheWindowThenFalls)
{
    PeakMeter meter;
    float one = 1.0f;
    meter.process (&one, 1, 0);
    // The default scale is the display one, where full scale reads 100.
    EXPECT_FLOAT_EQ (meter.getLevel (0), 100.0f);

    float zero = 0.0f;
    // The impulse plus 1023 silent samples fill the 1024-sample window, so the level holds
    // throughout.
    for (int i = 0; i < 1023; ++i)
    {
        meter.process (&zero, 1, 0);
        ASSERT_FLOAT_EQ (meter.getLevel (0), 100.0f) << "after " << i + 1 << " silent samples";
    }

    meter.process (&zero, 1, 0);
    // The 1024th silent sample pushes the impulse out, and silence reads 0 on the display scale.
    EXPECT_FLOAT_EQ (meter.getLevel (0), 0.0f);
}

TEST (PeakMeter, LongBlockReportsTheLastWindow)
{
    struct Case
    {
        int impulseAt;
        float expected;
    };
    // Of 4096 samples, the last window is 3072 to 4095; an impulse at 3071 is just outside it.
    for (auto c : { Case { 0, 0.0f }, Case { 3071, 0.0f }, Case { 3072, 100.0f }, Case { 4095, 100.0f } })
    {
        PeakMeter meter;
        auto s = constant (4096, 0.0f);
        s[(size_t) c.impulseAt] = 1.0f;
        meter.process (s.data(), 4096, 1);
        EXPECT_FLOAT_EQ (meter.getLevel (1), c.expected) << c.impulseAt;
        // Channel 0 is never processed and reads −120.
        EXPECT_FLOAT_EQ (meter.getLevel (0), -120.0f);
    }
}

TEST (PeakMeter, EveryBlockReportsThePeakOfTheLastWindow)
{
    // Blocks of uneven lengths (1 to 3000 samples), some swelling to their last sample,
    // some quiet with rare spikes: after each block the level is that of the loudest of
    // the last 1024 samples.
    PeakMeter meter;
    meter.displayScale = false;
    std::vector<float> history;
    uint32_t seed = 12345;
    // A linear congruential generator with the low 8 bits dropped gives a repeatable sequence.
    auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return seed >> 8; };
    for (int b = 0; b < 300; ++b)
    {
        // Every seventh block is up to 3000 samples long and the others up to 200, so some blocks
        // are longer than the window.
        const int n = b % 7 == 0 ? 1 + (int) (next() % 3000) : 1 + (int) (next() % 200);
        std::vector<float> block ((size_t) n);
        const float swell = (float) (next() % 1000) / 1000.0f;
        for (int i = 0; i < n; ++i)
            block[(size_t) i] = b % 2 == 0 ? swell * (float) (i + 1) / (float) n * (i % 2 == 0 ? 1.0f : -1.0f)
                                           : (next() % 50 == 0 ? 0.5f : 0.01f) * ((float) (next() % 1000) / 1000.0f - 0.5f);
        if (b == 150)
            block[0] = std::numeric_limits<float>::quiet_NaN();
        meter.process (block.data(), n, 0);
        history.insert (history.end(), block.begin(), block.end());

        // Exact equality with the model is required, with the decibel scale in use.
        ASSERT_EQ (meter.getLevel (0), lastWindowDecibels (history)) << "block " << b;
    }
}

TEST (PeakMeter, BlockPatternsAcrossGroupEdgesAndLongerThanTheWindowReportTheLastWindow)
{
    // Each pattern of block lengths repeats over a signal whose spikes and NaNs land at
    // every offset inside the meter's groups, with silent stretches longer than the window
    // handed over as silence; after each block the level is that of the loudest of the
    // last 1024 samples.
    const std::vector<std::vector<int>> patterns = { { 64 }, { 1 }, { 48 }, { 100 }, { 17, 47, 64, 3 }, { 1024 }, { 1500 }, { 2100, 5, 4096 } };
    for (const auto& pattern : patterns)
    {
        PeakMeter meter;
        meter.displayScale = false;
        std::vector<float> history;
        uint32_t seed = 777;
        auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return seed >> 8; };
        // Each pattern runs until at least 12000 samples of history have been built.
        for (size_t b = 0; history.size() < 12000; ++b)
        {
            const int n = pattern[b % pattern.size()];
            std::vector<float> block ((size_t) n);
            for (auto& s : block)
            {
                const auto r = next() % 400;
                // One sample in 400 is NaN, three in 400 are spikes of −0.2, −0.4 or −0.6, and the
                // rest lie between 0 and 0.099.
                s = r == 0 ? std::numeric_limits<float>::quiet_NaN() : r < 4 ? -(float) r * 0.2f
                                                                             : 0.001f * (float) (next() % 100);
            }
            // History from 3000 to 5999 and from 9000 to 11999 is silent; each block there is
            // zeroed so the model matches, and it reaches the meter through processSilence.
            if ((history.size() / 3000) % 2 == 1)
            {
                std::fill (block.begin(), block.end(), 0.0f);
                meter.processSilence (n, 1);
            }
            else
            {
                meter.process (block.data(), n, 1);
            }
            history.insert (history.end(), block.begin(), block.end());

            ASSERT_EQ (meter.getLevel (1), lastWindowDecibels (history)) << "pattern " << pattern[0] << ", block " << b;
        }
    }
}

TEST (PeakMeter, TheLevelFollowsAChangedScaleAndAResetWhileThePeakStandsStill)
{
    PeakMeter meter;
    meter.displayScale = false;
    auto loud = constant (64, 0.5f);
    meter.process (loud.data(), 64, 0);
    EXPECT_NEAR (meter.getLevel (0), -6.0206f, 1e-3f);

    // The half-scale sample is still in the window: the peak did not move.
    meter.displayScale = true;
    auto quiet = constant (64, 0.0f);
    meter.process (quiet.data(), 64, 0);
    // The same 0.5 peak now reads −6.0206 + 100 on the display scale.
    EXPECT_NEAR (meter.getLevel (0), 93.9794f, 1e-3f);

    meter.reset();
    // After reset, the level is −120 even on the display scale.
    EXPECT_EQ (meter.getLevel (0), -120.0f);
    meter.process (loud.data(), 64, 0);
    EXPECT_NEAR (meter.getLevel (0), 93.9794f, 1e-3f);
}

TEST (PeakMeter, DecibelAndDisplayScales)
{
    struct Case
    {
        bool display;
        float amplitude;
        float expected;
    };
    // The display scale adds 100 to decibels: 0.5 gives 93.98, 2.0 gives 106.02, and 1e-5 (−100
    // dB) gives 0.
    const Case cases[] = { { false, 0.0f, -120.0f }, { false, 0.5f, -6.0206f }, { false, 1.0f, 0.0f }, { true, 0.5f, 93.9794f }, { true, 1.0e-5f, 0.0f }, { true, 2.0f, 106.0206f } };

    for (const auto& c : cases)
    {
        PeakMeter meter;
        meter.displayScale = c.display;
        auto s = sine (100.0, 48000.0, 1024, c.amplitude);
        // A 100 Hz sine sampled at 48 kHz may miss its crest, so the exact amplitude is written
        // into one sample.
        s[100] = c.amplitude; // make sure the true peak is present
        meter.process (s.data(), 1024, 0);
        EXPECT_NEAR (meter.getLevel (0), c.expected, 1e-3f);
    }
}

TEST (DryWet, ASettledMixFollowsItsValueAndTheCurveFlags)
{
    // A settled mix keeps its gains from block to block: a new value or curve must
    // still give what a fresh crossfade gives.
    struct Step
    {
        float percent;
        bool doubled, power;
    };
    // The steps repeat a value, change the value, turn the doubled curve off, turn the power curve
    // off, and then go back to the first setting.
    const Step steps[] = { { 30.0f, true, true }, { 30.0f, true, true }, { 80.0f, true, true }, { 80.0f, false, true }, { 80.0f, true, false }, { 30.0f, true, true } };
    const auto dry = sine (500.0, 48000.0, 64);
    const auto wet = sine (3000.0, 48000.0, 64);
    DorvikDSP::DryWet kept;
    for (const auto& step : steps)
    {
        DorvikDSP::DryWet fresh;
        std::vector<float> expected (64), out (64), percent (64, step.percent);
        ParameterValue mix;
        mix.setBuffer (percent.data());
        for (auto* d : { &kept, &fresh })
        {
            d->doubledCrossfade = step.doubled;
            d->powerCurve = step.power;
        }
        // A fresh mixer is the reference for each step; the kept mixer must give equal samples.
        fresh.mix (dry.data(), wet.data(), expected.data(), 64, mix);
        kept.mix (dry.data(), wet.data(), out.data(), 64, mix);
        EXPECT_EQ (out, expected) << step.percent << " %, doubled " << step.doubled << ", power " << step.power;
    }
}

TEST (DryWet, AnAllWetMixThatLeavesFiniteDrySamplesUnreadGivesTheFullSumsBits)
{
    // All wet, a finite dry sample adds a zero of its own sign: the sum is the wet sample's
    // bits but where the wet product is -0 and the dry sample not negative. Settled and
    // moving mixes, wet samples of every kind, out apart from both or the same as either.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The smallest denormal is used, so a negative one at oddWet[7] tests a nonzero value of tiny
    // size.
    const float tiny = std::numeric_limits<float>::denorm_min();
    auto dry = sine (500.0, 48000.0, 64);
    dry[3] = -0.0f;
    dry[4] = 0.0f;
    std::vector<float> plainWet = sine (3000.0, 48000.0, 64);
    plainWet[2] = 0.0f;
    std::vector<float> zeroWet = plainWet;
    // The −0 wet samples at 3 and 4 sit beside dry −0 and +0, so both sign cases of the sum are
    // met.
    for (int i : { 3, 4, 10, 11 })
        zeroWet[(size_t) i] = -0.0f; // beside dry samples of both signs
    std::vector<float> oddWet = plainWet;
    oddWet[5] = nan;
    oddWet[6] = -inf;
    oddWet[7] = -tiny;
    // 120% must behave as all wet, while 99% is just short of it.
    for (const float percent : { 100.0f, 120.0f, 99.0f })
        for (const auto* wet : { &plainWet, &zeroWet, &oddWet })
            for (const bool settled : { true, false })
                for (int into = 0; into < 3; ++into)
                {
                    std::vector<float> percents (64, percent);
                    if (! settled)
                        percents[40] = 50.0f;
                    ParameterValue mix;
                    mix.setBuffer (percents.data());
                    auto plainDry = dry, plainIn = *wet, keptDry = dry, keptIn = *wet;
                    std::vector<float> expected (64), out (64);
                    DorvikDSP::DryWet plain, leaving;
                    // Output goes to a separate buffer (0), onto the dry input (1) or onto the wet
                    // input (2).
                    float* plainOut = into == 0 ? expected.data() : into == 1 ? plainDry.data()
                                                                              : plainIn.data();
                    float* keptOut = into == 0 ? out.data() : into == 1 ? keptDry.data()
                                                                        : keptIn.data();
                    plain.mix (plainDry.data(), plainIn.data(), plainOut, 64, mix);
                    // The reference mix is called without the extra true argument, and the call
                    // under test passes it; their outputs must match.
                    leaving.mix (keptDry.data(), keptIn.data(), keptOut, 64, mix, true);
                    for (int i = 0; i < 64; ++i)
                    {
                        uint32_t a, b;
                        // The samples are copied into integers so that NaN bits and zero signs are
                        // compared exactly.
                        std::memcpy (&a, plainOut + i, sizeof a);
                        std::memcpy (&b, keptOut + i, sizeof b);
                        ASSERT_EQ (b, a) << percent << " %, settled " << settled << ", out " << into << ", sample " << i;
                    }
                }
}
