// SPDX-License-Identifier: GPL-3.0-or-later
// Fences wrong filter responses: each type's measured magnitude against the analytic prototype.

#include "dsp/BiquadFilter.h"
#include "dsp/DoubleFilter.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using namespace SignalMeasure;

namespace
{
// Every filter in this file is prepared at this rate, and analyticMagnitude warps frequencies with
// the same value, so measured and expected curves line up only while the two agree.
constexpr double rate = 48000.0;

/** |H| of the analog prototype of each type, mapped through the bilinear transform:
    the digital response at f equals the prototype at p = j tan(pi f / fs) / tan(pi fc / fs). */
double analyticMagnitude (int type, double f, double fc, double resonanceDb, double gainDb)
{
    // K prewarps the cutoff; dividing the tangent of the test frequency by it puts the cutoff at p
    // = j. Example: f = fc gives pp = -1 and base = j/Q, so the low-pass case returns |1/(j/Q)| =
    // Q, which is about 0.708 (-3 dB) for resonanceDb = -3.
    const auto K = std::tan (M_PI * fc / rate);
    const std::complex<double> p (0.0, std::tan (M_PI * f / rate) / K);
    // Resonance in dB becomes a linear Q: -3 dB gives about 0.708, 0 dB gives 1, 6 dB gives about
    // 2.
    const auto Q = std::pow (10.0, resonanceDb / 20.0);
    // Only type 4 takes its boost from gainDb; types 5 and 6 take theirs from resonanceDb and use
    // a fixed sqrt(2) denominator instead of one built from Q.
    const auto g = type == 4 ? gainDb : resonanceDb;
    // V comes from the size of the gain only; a negative gain is handled below by inverting h, so
    // a cut is the exact reciprocal of a boost of the same size.
    const auto V = std::pow (10.0, std::abs (g) / 20.0);
    const auto pp = p * p;
    const auto base = pp + p / Q + 1.0;
    const auto shelf = pp + std::sqrt (2.0) * p + 1.0;

    std::complex<double> h;
    // Cases by transfer function: 0 low pass, 1 high pass, 2 band pass with unit gain at the
    // cutoff, 3 notch, 4 peak, 5 low shelf, 6 high shelf, and any other value an all-pass.
    switch (type)
    {
        case 0: h = 1.0 / base; break;
        case 1: h = pp / base; break;
        case 2: h = (p / Q) / base; break;
        case 3: h = (pp + 1.0) / base; break;
        case 4:
            h = (pp + V * p / Q + 1.0) / base;
            // A cut is the inverse of the matching boost, so +9 dB and -9 dB peaks mirror each
            // other exactly in dB.
            if (g < 0)
                h = 1.0 / h;
            break;
        case 5:
            // At p = 0 this is V/1 = V and as p grows it tends to 1: a resonance of 6 dB lifts the
            // bass by 6 dB and leaves the treble at unity.
            h = (pp + std::sqrt (2.0 * V) * p + V) / shelf;
            if (g < 0)
                h = 1.0 / h;
            break;
        case 6:
            // The mirror of the low shelf: unity at p = 0, tending to V at high frequencies.
            h = (V * pp + std::sqrt (2.0 * V) * p + 1.0) / shelf;
            if (g < 0)
                h = 1.0 / h;
            break;
        // Numerator and denominator differ only in the sign of the odd term, so on the imaginary
        // axis their magnitudes match and |H| is 1 at every frequency.
        default: h = (pp - p / Q + 1.0) / base; break;
    }
    // Only the magnitude is compared; phase differences between the digital filter and this
    // prototype are not tested.
    return std::abs (h);
}

// Two seconds of tone pass through the filter in blocks, and only the second second is measured so
// the start-up transient has decayed. The result is compared directly with |H|, so it reads as
// gain while sine produces a unit-amplitude tone.
double measuredMagnitude (BiquadFilter& filter, const BiquadFilterParameters& p, double f, int blockLength = 512)
{
    auto s = sine (f, rate, 2 * (int) rate);
    inBlocks (s, blockLength, [&] (float* b, int n, int) { filter.process (b, n, 0, &p); });
    return amplitudeAt (s, f, rate, (int) rate, (int) rate); // second half: settled
}

// Cutoff is in Hz; resonance and gain are in dB, as analyticMagnitude reads them.
BiquadFilterParameters constantParameters (float cutoff, float resonance, float gain)
{
    BiquadFilterParameters p;
    p.cutoff.setConstant (cutoff);
    p.resonance.setConstant (resonance);
    p.gain.setConstant (gain);
    return p;
}
} // namespace

TEST (BiquadFilter, MeasuredMagnitudeMatchesAnalyticResponseForEveryType)
{
    struct Case
    {
        int type;
        float resonance;
        float gain;
    };
    // Each type is tried with resonance on both sides of 0 dB; the peak is tried as boost and cut,
    // and the shelves as lift and cut through their resonance argument.
    const Case cases[] = {
        { 0, -3.0f, 0.0f },
        { 0, 6.0f, 0.0f },
        { 1, -3.0f, 0.0f },
        { 1, 3.0f, 0.0f },
        { 2, 0.0f, 0.0f },
        { 2, 10.0f, 0.0f },
        { 3, -3.0f, 0.0f },
        { 3, 6.0f, 0.0f },
        { 4, 3.0f, 9.0f },
        { 4, 3.0f, -9.0f },
        { 5, 6.0f, 0.0f },
        { 5, -6.0f, 0.0f },
        { 6, 6.0f, 0.0f },
        { 6, -12.0f, 0.0f },
        { 7, -3.0f, 0.0f },
        { 7, 6.0f, 0.0f },
    };
    // The frequencies straddle the 1 kHz cutoff closely and reach 16 kHz, where the bilinear
    // warping departs furthest from the analog curve.
    const double frequencies[] = { 50.0, 200.0, 700.0, 1000.0, 1400.0, 3000.0, 8000.0, 16000.0 };
    const float cutoff = 1000.0f;

    for (const auto& c : cases)
    {
        for (auto f : frequencies)
        {
            // A fresh filter for each frequency, so no memory from the previous tone leaks into
            // the measurement.
            BiquadFilter filter (c.type);
            filter.prepare (1, rate);
            const auto p = constantParameters (cutoff, c.resonance, c.gain);
            const auto expected = analyticMagnitude (c.type, f, cutoff, c.resonance, c.gain);
            const auto measured = measuredMagnitude (filter, p, f);

            // Below 0.01 (-40 dB), for example near the notch centre, a 0.1 dB window would be far
            // tighter than the measurement can resolve, so an absolute tolerance is used there
            // instead.
            if (expected < 0.01) // deep in a stop band or notch: compare absolutely
                EXPECT_NEAR (measured, expected, 1.2e-3) << "type " << c.type << " at " << f << " Hz";
            else
                EXPECT_NEAR (toDb (measured), toDb (expected), 0.1) << "type " << c.type << " res " << c.resonance << " at " << f << " Hz";
        }
    }
}

// At 12 kHz of 48 kHz, tan(pi/4) = 1, so the bilinear low pass collapses to a0 = a2 = 1/(1 + 1/Q +
// 1) = 1/(2 + 1/Q), a1 = 2·a0, and the first feedback term, proportional to K² - 1, is zero.
TEST (BiquadFilter, LowPassAtQuarterRateHasTheClosedFormCoefficients)
{
    BiquadCoefficients c;
    c.sampleRate = 48000.0f;
    c.calculate (12000.0f, -3.0f, 0.0f, BiquadCoefficients::lowPass);
    const auto Q = std::pow (10.0f, -3.0f / 20.0f);
    EXPECT_NEAR (c.a0, 1.0f / (2.0f + 1.0f / Q), 1e-6f);
    EXPECT_NEAR (c.a2, c.a0, 1e-6f);
    EXPECT_NEAR (c.a1, 2.0f * c.a0, 1e-6f);
    EXPECT_NEAR (c.b1, 0.0f, 1e-6f);
}

// With 0 dB gain, V = 1 and the peak's numerator equals its denominator, so the feedforward terms
// equal the feedback terms and a0 normalises to 1.
TEST (BiquadFilter, PeakWithZeroGainIsFlat)
{
    BiquadCoefficients c;
    c.sampleRate = 44100.0f;
    c.calculate (2500.0f, 4.0f, 0.0f, BiquadCoefficients::peak);
    EXPECT_NEAR (c.a0, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ (c.a1, c.b1);
    EXPECT_FLOAT_EQ (c.a2, c.b2);
}

// Both shelves differ only in the gain argument; equal results to 1e-6 show it is ignored, and 50
// Hz, far below the 1 kHz corner, sits at the 6 dB set by resonance.
TEST (BiquadFilter, ShelvesTakeTheirGainFromTheResonanceArgument)
{
    BiquadFilter a (BiquadCoefficients::lowShelf), b (BiquadCoefficients::lowShelf);
    a.prepare (1, rate);
    b.prepare (1, rate);
    const auto low = measuredMagnitude (a, constantParameters (1000.0f, 6.0f, 0.0f), 50.0);
    const auto ignored = measuredMagnitude (b, constantParameters (1000.0f, 6.0f, -24.0f), 50.0);
    EXPECT_NEAR (toDb (low), 6.0, 0.1);
    EXPECT_NEAR (low, ignored, 1e-6);
}

TEST (BiquadFilter, UnknownTypesAndZeroSampleRateKeepTheDesign)
{
    BiquadCoefficients c;
    c.sampleRate = 48000.0f;
    c.calculate (1000.0f, -3.0f, 0.0f, BiquadCoefficients::lowPass);
    const auto before = c;

    // Types 8 and -1 are outside the known range, and the design from the first call must survive
    // both.
    c.calculate (500.0f, 0.0f, 0.0f, 8);
    c.calculate (500.0f, 0.0f, 0.0f, -1);
    EXPECT_EQ (c.a0, before.a0);

    // A zero rate would divide by zero when forming fc/rate; the coefficients must stay as last
    // designed, feedback terms included.
    c.sampleRate = 0.0f;
    c.calculate (500.0f, 0.0f, 0.0f, BiquadCoefficients::lowPass);
    EXPECT_EQ (c.a0, before.a0);
    EXPECT_EQ (c.b1, before.b1);
}

// Prepared at rate 0, the filter never has a valid design, yet 256 samples of output must contain
// no NaN or infinity.
TEST (BiquadFilter, UnpreparedZeroRateFilterStaysFinite)
{
    BiquadFilter filter;
    filter.prepare (1, 0.0);
    auto s = sine (100.0, 48000.0, 256);
    const auto p = constantParameters (1000.0f, -3.0f, 0.0f);
    filter.process (s.data(), 256, 0, &p);
    for (auto v : s)
        ASSERT_TRUE (std::isfinite (v));
}

// getDesignCount counts coefficient designs: repeated identical blocks design once, and each
// change of type, gain or rate adds exactly one.
TEST (BiquadFilter, CoefficientsAreDesignedOnlyWhenASettingChanges)
{
    BiquadFilter filter;
    filter.prepare (1, rate);
    auto p = constantParameters (1000.0f, -3.0f, 0.0f);
    std::vector<float> s (256, 0.1f);

    filter.process (s.data(), 256, 0, &p);
    filter.process (s.data(), 256, 0, &p);
    filter.process (s.data(), 256, 0, &p);
    EXPECT_EQ (filter.getDesignCount(), 1);

    filter.filterType = BiquadCoefficients::highPass;
    filter.process (s.data(), 256, 0, &p);
    EXPECT_EQ (filter.getDesignCount(), 2);

    // Gain changes the count even for a high pass, whose response does not use gain, so any
    // changed setting triggers a redesign whether or not the type reads it.
    p.gain.setConstant (1.0f);
    filter.process (s.data(), 256, 0, &p);
    EXPECT_EQ (filter.getDesignCount(), 3);

    // Same rate again: no redesign needed.
    filter.prepare (1, rate);
    filter.process (s.data(), 256, 0, &p);
    EXPECT_EQ (filter.getDesignCount(), 3);

    // A different rate alters every coefficient, so preparing at 44.1 kHz forces the fourth design
    // on the next call.
    filter.prepare (1, 44100.0);
    filter.process (s.data(), 256, 0, &p);
    EXPECT_EQ (filter.getDesignCount(), 4);
}

// The cutoff buffer starts at 5000 and then drops to 200; a bit-exact match with a constant 5 kHz
// filter shows that, with constant resonance, only the first buffer value is used for the whole
// call.
TEST (BiquadFilter, BufferCutoffWithConstantResonanceIsReadOncePerCall)
{
    std::vector<float> cutoff (4096, 200.0f);
    cutoff[0] = 5000.0f;

    BiquadFilter moving, fixed;
    moving.prepare (1, rate);
    fixed.prepare (1, rate);

    auto p = constantParameters (0.0f, -3.0f, 0.0f);
    p.cutoff.setBuffer (cutoff.data());
    const auto q = constantParameters (5000.0f, -3.0f, 0.0f);

    auto a = sine (2000.0, rate, 4096);
    auto b = a;
    moving.process (a.data(), 4096, 0, &p);
    fixed.process (b.data(), 4096, 0, &q);
    EXPECT_EQ (a, b);
}

// Once resonance is also a buffer, the cutoff is followed through the block: a 10 kHz low pass
// passes the 4 kHz tone in the first half, and a 300 Hz one stops it in the second.
TEST (BiquadFilter, BufferCutoffAndResonanceFollowEverySubBlock)
{
    // Cutoff sweeping down per sample, both in buffer form: later sub-blocks must use
    // the lower cutoff, so the tail of a 4 kHz tone is attenuated.
    std::vector<float> cutoff (4096), resonance (4096, -3.0f);
    for (int i = 0; i < 4096; ++i)
        cutoff[(size_t) i] = i < 2048 ? 10000.0f : 300.0f;

    BiquadFilter filter;
    filter.prepare (1, rate);
    BiquadFilterParameters p;
    p.cutoff.setBuffer (cutoff.data());
    p.resonance.setBuffer (resonance.data());
    p.gain.setConstant (0.0f);

    auto s = sine (4000.0, rate, 4096);
    filter.process (s.data(), 4096, 0, &p);
    // A 4 kHz tone at 48 kHz repeats every 12 samples, so the 960-sample windows hold exactly 80
    // cycles; starting at 1024, the later window begins 1024 samples after the switch at 2048,
    // once the change has settled.
    EXPECT_GT (amplitudeAt (s, 4000.0, rate, 1024, 960), 0.9);
    EXPECT_LT (amplitudeAt (s, 4000.0, rate, 3072, 960), 0.02);
}

TEST (BiquadFilter, ChannelsKeepSeparateMemoryAndPrepareClearsIt)
{
    BiquadFilter filter;
    filter.prepare (2, rate);
    const auto p = constantParameters (500.0f, -3.0f, 0.0f);

    // Each call feeds a unit impulse into the given channel and returns 256 samples of that
    // channel's response.
    auto impulseResponse = [&] (int channel) {
        std::vector<float> s (256, 0.0f);
        s[0] = 1.0f;
        filter.process (s.data(), 256, channel, &p);
        return s;
    };

    const auto first = impulseResponse (0);
    std::vector<float> silence (256, 0.0f);
    filter.process (silence.data(), 256, 1, &p);
    EXPECT_EQ (silence, std::vector<float> (256, 0.0f)) << "channel 1 must not hear channel 0";

    // A 500 Hz low pass still rings after 256 samples, so this second impulse adds to the first
    // one's tail and must differ from the clean response.
    const auto ringing = impulseResponse (0); // memory of the first impulse still present
    EXPECT_NE (ringing, first);

    // Preparing again clears the memory of both channels, so each returns the clean first response
    // bit for bit.
    filter.prepare (2, rate);
    EXPECT_EQ (impulseResponse (0), first);
    EXPECT_EQ (impulseResponse (1), first);
}

TEST (BiquadFilter, ConstantSettingsGiveTheSameResultForAnyBlockLength)
{
    const auto p = constantParameters (800.0f, 3.0f, 0.0f);
    const auto input = sine (1234.0, rate, 8192);
    std::vector<std::vector<float>> results;

    // Lengths 17 and 1000 do not divide 8192, so the final call is a short block; length 1
    // exercises a call per sample.
    for (int blockLength : { 1, 17, 64, 1000, 4096 })
    {
        BiquadFilter filter (BiquadCoefficients::bandPass);
        filter.prepare (1, rate);
        auto s = input;
        inBlocks (s, blockLength, [&] (float* b, int n, int) { filter.process (b, n, 0, &p); });
        results.push_back (s);
    }

    // The memory is handed from call to call in single precision, so only rounding
    // may differ.
    for (auto& r : results)
        for (size_t i = 0; i < r.size(); ++i)
            ASSERT_NEAR (r[i], results.front()[i], 1e-5f) << i;
}

//==============================================================================
namespace
{
// The control is held at one value for each 4096-sample call, the block size given to inBlocks, so
// no call reads past the buffer; the gain in dB is measured over the settled second second.
double doubleFilterGain (float control, double f)
{
    DoubleFilter filter;
    filter.prepare (1, rate);
    std::vector<float> c (4096, control);
    // The control pointer is the structure's first member, so brace initialisation fills it.
    DoubleFilterParameters p { c.data() };
    auto s = sine (f, rate, 2 * (int) rate);
    inBlocks (s, 4096, [&] (float* b, int n, int) { filter.process (b, n, 0, &p); });
    return toDb (amplitudeAt (s, f, rate, (int) rate, (int) rate));
}

// Equal-tempered note to Hz: each note step multiplies the frequency by the twelfth root of two,
// and note 69 gives about 440 Hz, as the clamping test below checks.
double noteToHz (double note) { return 8.175799 * std::exp (0.057762265 * note); }
} // namespace

// A control of 0.5 leaves low, middle and high tones within 0.1 dB of unity.
TEST (DoubleFilter, NeutralControlPassesTheMidBand)
{
    for (double f : { 200.0, 1000.0, 5000.0 })
        EXPECT_NEAR (doubleFilterGain (0.5f, f), 0.0, 0.1) << f;
}

TEST (DoubleFilter, ControlMovesTheCutoffsToTheirNotes)
{
    // A -3 dB resonance puts each filter's -3 dB point exactly at its cutoff.
    const auto lowPassCutoff = noteToHz (38.1);    // control 0
    const auto highPassCutoff = noteToHz (121.92); // control 1
    // The tone is rounded to whole Hz so that it fits a whole number of cycles into the one-second
    // window amplitudeAt measures.
    EXPECT_NEAR (doubleFilterGain (0.0f, std::round (lowPassCutoff)), -3.0, 0.15);
    EXPECT_NEAR (doubleFilterGain (1.0f, std::round (highPassCutoff)), -3.0, 0.15);
    // At 1 kHz the darkest setting is over 40 dB down and the brightest over 30 dB down, so each
    // end truly cuts the middle of the band.
    EXPECT_LT (doubleFilterGain (0.0f, 1000.0), -40.0);
    EXPECT_LT (doubleFilterGain (1.0f, 1000.0), -30.0);
}

TEST (DoubleFilter, CutoffsAreClampedIntoTheAudibleBand)
{
    DoubleFilter filter;
    filter.prepare (2, 48000.0);
    std::vector<float> notes = { -500.0f, 0.0f, 69.0f, 300.0f };
    // The conversion happens in place: -500 and 0 clamp up to 20 Hz, note 69 becomes 440 Hz, and
    // 300 clamps down to the value checked at the 48 kHz rate.
    filter.noteToCutoffHz (notes.data(), 4);
    EXPECT_FLOAT_EQ (notes[0], 20.0f);
    EXPECT_FLOAT_EQ (notes[1], 20.0f);
    EXPECT_NEAR (notes[2], 440.0f, 0.01f);
    EXPECT_NEAR (notes[3], 22857.143f, 0.01f);
}

TEST (DoubleFilter, MissingControlLeavesTheBlock)
{
    DoubleFilter filter;
    filter.prepare (1, rate);
    auto s = sine (100.0, rate, 64);
    const auto original = s;
    // With no control pointer set, process must leave the block exactly as it was.
    DoubleFilterParameters p;
    filter.process (s.data(), 64, 0, &p);
    EXPECT_EQ (s, original);
}

TEST (DoubleFilter, SteppedControlPeaksNoHigherThanTheInput)
{
    // A sequencer steps the tone control once per block; however far a step goes, the
    // voice may come out quieter but never louder than it went in. A held control passes
    // this tone at most a fraction of a decibel hotter.
    const std::vector<std::vector<float>> patterns {
        { 1.0f, 0.0f },                                     // from the brightest to the darkest
        { 0.5f, 0.0f },                                     // from neutral to the darkest
        { 0.0f, 1.0f },                                     // back up
        { 0.0f, 0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.0f }, // a rising sequence that wraps
    };
    // A three-second voice of three harmonics at 220, 440 and 660 Hz, so every step pattern has
    // time to repeat.
    std::vector<float> voice (3 * (int) rate);
    for (size_t i = 0; i < voice.size(); ++i)
    {
        const double t = (double) i / rate;
        voice[i] = (float) (0.3 * std::sin (2.0 * M_PI * 220.0 * t) + 0.15 * std::sin (2.0 * M_PI * 440.0 * t + 0.5)
                            + 0.1 * std::sin (2.0 * M_PI * 660.0 * t + 1.0));
    }
    const auto peak = [] (const std::vector<float>& s) {
        float p = 0.0f;
        for (float x : s)
            p = std::max (p, std::abs (x));
        return (double) p;
    };
    const double inputPeak = peak (voice);

    for (const int blockLength : { 64, 512 })
    {
        for (size_t k = 0; k < patterns.size(); ++k)
        {
            const auto& steps = patterns[k];
            DoubleFilter filter;
            filter.prepare (2, rate);
            auto left = voice, right = voice;
            std::vector<float> control ((size_t) blockLength);
            // Each step lasts a few blocks, as a sequencer's step lasts many host blocks.
            const int blocksPerStep = std::max (1, 4096 / blockLength);
            for (int start = 0, block = 0; start < (int) voice.size(); start += blockLength, ++block)
            {
                const int n = std::min (blockLength, (int) voice.size() - start);
                // Dividing the block index by blocksPerStep picks the step, and the modulo wraps
                // the pattern, so from 1.0 the rising sequence falls back to 0.0.
                std::fill (control.begin(), control.end(), steps[(size_t) (block / blocksPerStep) % steps.size()]);
                DoubleFilterParameters p { control.data() };
                filter.processStereo (left.data() + start, right.data() + start, n, &p);
            }
            for (const auto* channel : { &left, &right })
                EXPECT_LE (toDb (peak (*channel) / inputPeak), 1.0) << "pattern " << k << ", blocks of " << blockLength;
        }
    }
}

TEST (DoubleFilter, StereoPairIsEachChannelFilteredAlone)
{
    // The pair runs in vector lanes (four where the processor has AVX, else two) and must
    // give each channel exactly what the one-channel filter gives it, whatever the block
    // length and however the control steps between blocks.
    std::vector<float> left (4000), right (4000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double t = (double) i / rate;
        left[i] = (float) (0.4 * std::sin (2.0 * M_PI * 180.0 * t) + 0.1 * std::sin (2.0 * M_PI * 3100.0 * t));
        right[i] = (float) (0.3 * std::sin (2.0 * M_PI * 95.0 * t + 1.0) + 0.2 * std::sin (2.0 * M_PI * 7200.0 * t));
    }
    // Each combination runs with the wide setting on and off, at block lengths from single samples
    // up to 512.
    for (const bool wide : { true, false })
        for (const int blockLength : { 1, 2, 37, 64, 512 })
        {
            DoubleFilter pair, single;
            pair.setWideWhereAvailable (wide);
            pair.prepare (2, rate);
            single.prepare (2, rate);
            auto pairLeft = left, pairRight = right, singleLeft = left, singleRight = right;
            std::vector<float> control ((size_t) blockLength);
            for (int start = 0, block = 0; start < (int) left.size(); start += blockLength, ++block)
            {
                const int n = std::min (blockLength, (int) left.size() - start);
                // The control changes every three blocks through 0, 0.25, 0.5, 0.75 and 1.0 and
                // then wraps, so there are large jumps downwards as well as small steps up.
                std::fill (control.begin(), control.end(), (float) ((block / 3) % 5) * 0.25f);
                DoubleFilterParameters p { control.data() };
                pair.processStereo (pairLeft.data() + start, pairRight.data() + start, n, &p);
                // The reference is the same two-channel filter run one channel at a time, indexes
                // 0 and 1, with the same control.
                single.process (singleLeft.data() + start, n, 0, &p);
                single.process (singleRight.data() + start, n, 1, &p);
            }
            EXPECT_EQ (pairLeft, singleLeft) << "wide " << wide << ", blocks of " << blockLength;
            EXPECT_EQ (pairRight, singleRight) << "wide " << wide << ", blocks of " << blockLength;
        }
}

TEST (DoubleFilter, StereoPairForgetsANaNInOneChannelAsThatChannelAloneDoes)
{
    // Memory that is no longer a number starts again from silence in the channel it
    // reached; the other channel's memory, finite, carries on. The pair keeps its lanes
    // back in one piece only where all of them stayed finite.
    for (const bool wide : { true, false })
    {
        std::vector<float> left (640), right (640);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = (float) (0.4 * std::sin (0.05 * (double) i));
            right[i] = (float) (0.3 * std::sin (0.021 * (double) i + 1.0));
        }
        // A single NaN, only in the left channel, partway into the second 64-sample block.
        left[100] = std::numeric_limits<float>::quiet_NaN();
        DoubleFilter pair, single;
        pair.setWideWhereAvailable (wide);
        pair.prepare (2, rate);
        single.prepare (2, rate);
        auto pairLeft = left, pairRight = right, singleLeft = left, singleRight = right;
        std::vector<float> control (64, 0.3f);
        DoubleFilterParameters p { control.data() };
        for (int start = 0; start < (int) left.size(); start += 64)
        {
            pair.processStereo (pairLeft.data() + start, pairRight.data() + start, 64, &p);
            single.process (singleLeft.data() + start, 64, 0, &p);
            single.process (singleRight.data() + start, 64, 1, &p);
        }
        // A finite final sample shows that the left channel's memory recovered within the run.
        EXPECT_TRUE (std::isfinite (pairLeft.back())) << "wide " << wide;
        for (size_t i = 0; i < left.size(); ++i)
        {
            // NaN must appear at exactly the samples where the one-channel filter gives NaN; every
            // other sample must match bit for bit.
            ASSERT_EQ (std::isnan (pairLeft[i]), std::isnan (singleLeft[i])) << "wide " << wide << ", sample " << i;
            if (! std::isnan (singleLeft[i]))
            {
                ASSERT_EQ (pairLeft[i], singleLeft[i]) << "wide " << wide << ", sample " << i;
            }
        }
        // The right channel must be untouched by the NaN in the left one.
        EXPECT_EQ (pairRight, singleRight) << "wide " << wide;
    }
}

TEST (BiquadFilter, CascadedSectionsMultiplyTheResponse)
{
    BiquadFilter filter (BiquadCoefficients::lowPass);
    // Two sections are allocated and both run, so in dB the response is twice that of one section.
    filter.sectionsPerChannel = 2;
    filter.sectionCount = 2;
    filter.prepare (2, rate);
    const auto p = constantParameters (1000.0f, -3.0f, 0.0f);

    for (double f : { 500.0, 1000.0, 3000.0 })
    {
        // Preparing before each frequency clears the memory left by the previous tone.
        filter.prepare (2, rate);
        const auto expected = 2.0 * toDb (analyticMagnitude (0, f, 1000.0, -3.0, 0.0));
        EXPECT_NEAR (toDb (measuredMagnitude (filter, p, f)), expected, 0.1) << f;
    }

    // More sections asked for than were allocated: only the allocated ones run.
    BiquadFilter short1 (BiquadCoefficients::lowPass);
    short1.sectionCount = 3;
    short1.prepare (1, rate);
    // The -3 dB reading at the cutoff is the level of a single -3 dB section, not of three in
    // series.
    EXPECT_NEAR (toDb (measuredMagnitude (short1, p, 1000.0)), -3.0, 0.1);
}

TEST (BiquadFilter, MemoryThatIsNoLongerANumberStartsAgainFromSilence)
{
    // A filter once fed NaN or an infinity must not stay silent-by-NaN for good.
    for (float bad : { std::nanf (""), INFINITY, -INFINITY })
    {
        BiquadFilter filter;
        filter.prepare (1, rate);
        const auto p = constantParameters (800.0f, 0.0f, 0.0f);
        std::vector<float> block (64, 0.25f);
        // The bad value sits partway through the first block; each of the three tone blocks after
        // it must come out entirely finite.
        block[10] = bad;
        filter.process (block.data(), 64, 0, &p);

        for (int b = 0; b < 3; ++b)
        {
            auto tone = sine (440.0, rate, 64);
            filter.process (tone.data(), 64, 0, &p);
            for (float x : tone)
                ASSERT_TRUE (std::isfinite (x)) << "block " << b << " after " << bad;
        }
    }
}

TEST (BiquadFilter, InSeriesGivesTheTwoCallsExactlyAsDesignsMove)
{
    // The one-pass series must keep each section's memory through redesigns and round
    // between the sections as two calls do, each channel of a pair apart from the other;
    // a filter of several sections falls back to the calls.
    for (const int sections : { 1, 2 })
    {
        for (const bool stereo : { false, true })
        {
            BiquadFilter fusedHigh (BiquadCoefficients::highPass), fusedLow (BiquadCoefficients::lowPass);
            BiquadFilter high (BiquadCoefficients::highPass), low (BiquadCoefficients::lowPass);
            for (auto* f : { &fusedHigh, &fusedLow, &high, &low })
            {
                // Chained assignment gives both fields the same count, so every section asked for
                // is allocated.
                f->sectionCount = f->sectionsPerChannel = sections;
                f->prepare (2, rate);
            }

            // Two different tones, so a mix-up between channels would show.
            std::vector<std::vector<float>> fused { sine (220.0, rate, 4096), sine (3100.0, rate, 4096, 0.5) };
            auto separate = fused;
            for (int start = 0, block = 0; start < 4096; start += 100, ++block)
            {
                const int n = std::min (100, 4096 - start);
                BiquadFilterParameters hp, lp;
                // The high-pass cutoff cycles through 30, 70 and 110 Hz, so its design moves on
                // every block; the low pass switches from 22 kHz to 3 kHz at block 20, sample
                // 2000.
                hp.cutoff.setConstant (30.0f + 40.0f * (float) (block % 3));
                hp.resonance.setConstant (-3.0f);
                hp.gain.setConstant (0.0f);
                // The low pass copies the high pass's resonance and gain and then gets its own
                // cutoff.
                lp = hp;
                lp.cutoff.setConstant (block < 20 ? 22000.0f : 3000.0f);
                // The stereo call takes both channels; the mono call takes one pointer and channel
                // index 1, so only fused[1] changes, as the reference loop below starting at c = 1
                // assumes.
                if (stereo)
                    BiquadFilter::processInSeries (fusedHigh, hp, fusedLow, lp, fused[0].data() + start, fused[1].data() + start, n);
                else
                    BiquadFilter::processInSeries (fusedHigh, hp, fusedLow, lp, fused[1].data() + start, n, 1);
                for (int c = stereo ? 0 : 1; c < 2; ++c)
                {
                    high.process (separate[(size_t) c].data() + start, n, c, &hp);
                    low.process (separate[(size_t) c].data() + start, n, c, &lp);
                }
            }
            // Both channels must match the separate calls bit for bit, including the one left
            // untouched in the mono case.
            EXPECT_EQ (fused, separate) << sections << " sections, stereo " << stereo;
        }
    }
}
