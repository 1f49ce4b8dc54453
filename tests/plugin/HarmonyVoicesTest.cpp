// SPDX-License-Identifier: GPL-3.0-or-later
// Fences harmony voices that land off pitch or on the wrong bus, a dry path out of step with the reported latency, and a wrong dry/wet law.
#include "core/params/PitchSlots.h"
#include "engine/pitch/VoicePostProcess.h"
#include "support/ProcessorRun.h"
#include "support/SignalMeasure.h"
#include "support/TestSignals.h"
#include "support/Yin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int dryWet = PitchSlots::index (PitchSlot::DryWet);
constexpr int realTime = PitchSlots::index (PitchSlot::RealTime);
constexpr int scale = PitchSlots::index (PitchSlot::Scale);
constexpr int tuneCorrection = PitchSlots::index (PitchSlot::TuneCorrection);
constexpr int quantizeSpeed = PitchSlots::index (PitchSlot::QuantizeSpeed);

/** The settings that switch all four voices on with the given transpositions. */
std::vector<std::pair<int, float>> fourVoices (const std::array<int, 4>& intervals)
{
    std::vector<std::pair<int, float>> p;
    for (int v = 0; v < 4; ++v)
    {
        p.push_back ({ PitchSlots::harmonyVoice (v, PitchSlot::Voice1State), 1.0f });
        p.push_back ({ PitchSlots::harmonyVoice (v, PitchSlot::Voice1Pitch), (float) intervals[(size_t) v] });
    }
    return p;
}

double rms (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (x.size() - from));
}

double residualDb (const std::vector<float>& output, const std::vector<float>& input, int delay, size_t from)
{
    double err = 0.0, ref = 0.0;
    for (size_t i = from; i < input.size(); ++i)
    {
        const double expected = (long) i >= delay ? input[i - (size_t) delay] : 0.0;
        err += (output[i] - expected) * (output[i] - expected);
        ref += expected * expected;
    }
    return 10.0 * std::log10 (err / ref);
}
} // namespace

TEST (HarmonyVoices, EachVoiceBusCarriesItsInterval)
{
    const double rate = 44100.0;
    const double f0 = 196.0;
    const auto input = dktest::voiceLike (f0, rate, (size_t) (rate * 1.5));
    const std::array<std::array<int, 4>, 2> setups { { { -12, -7, -5, 3 }, { 4, 7, 12, -12 } } };
    for (const auto& intervals : setups)
    {
        PitchProcessor processor;
        const auto run = dktest::runProcessor (processor, input, rate, 512, fourVoices (intervals));
        for (int v = 0; v < 4; ++v)
        {
            const double expected = f0 * std::pow (2.0, intervals[(size_t) v] / 12.0);
            for (int c = 0; c < 2; ++c)
            {
                const double measured = dktest::yinMedian (run.channel (1 + v, c), (size_t) (rate * 0.6), input.size(), rate);
                EXPECT_NEAR (dktest::centsBetween (measured, expected), 0.0, 5.0)
                    << "Voice" << v + 1 << " interval " << intervals[(size_t) v] << " channel " << c;
            }
        }
        // The MIDI voice buses stay silent without notes.
        for (int b = 5; b < 14; ++b)
            EXPECT_EQ (rms (run.channel (b, 0), 0), 0.0) << "bus " << b;
    }
}

TEST (HarmonyVoices, FlattenSingsTheNoteWhateverTheInput)
{
    const double rate = 48000.0;
    for (double f0 : { 140.0, 310.0 })
    {
        const auto input = dktest::voiceLike (f0, rate, (size_t) (rate * 1.5), 25.0);
        PitchProcessor processor;
        const auto run = dktest::runProcessor (processor, input, rate, 256,
                                               { { PitchSlots::harmonyVoice (0, PitchSlot::Voice1PitchShiftingMode), 1.0f }, { PitchSlots::harmonyVoice (0, PitchSlot::Voice1Note), 60.0f } });
        const double measured = dktest::yinMedian (run.channel (1, 0), (size_t) (rate * 0.6), input.size(), rate);
        EXPECT_NEAR (dktest::centsBetween (measured, 261.63), 0.0, 5.0) << f0;
    }
}

TEST (HarmonyVoices, UnityVoiceIsTheInputDelayedByLatencyThroughTheVoiceChain)
{
    // The shifter at unity gives back its input; the voice's own chain (tone filter at
    // neutral, delay step, volume, pan) then acts on it as on any signal, its shortest
    // delay made up for by the shifter. So the bus must equal the input through that
    // same chain, as late in all as the reported latency - and nothing else.
    const double rate = 44100.0;
    const int block = 512;
    const auto input = dktest::voiceLike (rate / 200.0, rate, (size_t) (rate * 1.5));
    PitchProcessor processor;
    const auto run = dktest::runProcessor (processor, input, rate, block, { { dryWet, 100.0f } });
    ASSERT_EQ (run.latency, 2048);

    const int beforeChain = run.latency - VoicePostProcess::shortestDelaySamples();
    std::vector<float> delayed (input.size(), 0.0f);
    std::copy (input.begin(), input.end() - beforeChain, delayed.begin() + beforeChain);
    VoicePostProcess chain;
    chain.prepare (2, rate);
    std::vector<float> neutralFilter ((size_t) block, 0.5f);
    VoicePostProcessParameters neutral;
    neutral.filter.control = neutralFilter.data();
    neutral.gain.setConstant (1.0f);
    std::vector<std::vector<float>> expected (2, delayed);
    for (size_t pos = 0; pos < input.size(); pos += (size_t) block)
        for (int c = 0; c < 2; ++c)
            chain.process (expected[(size_t) c].data() + pos, (int) std::min ((size_t) block, input.size() - pos), c, &neutral);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_LT (residualDb (run.channel (1, c), expected[(size_t) c], 0, (size_t) (rate * 0.7)), -60.0) << c;
        EXPECT_LT (residualDb (run.channel (0, c), expected[(size_t) c], 0, (size_t) (rate * 0.7)), -60.0) << c;
    }
}

TEST (HarmonyVoices, DryPathIsAlignedToTheReportedLatency)
{
    const double rate = 48000.0;
    const auto input = dktest::voiceLike (230.0, rate, (size_t) (rate * 0.5));
    for (bool rt : { false, true })
    {
        PitchProcessor processor;
        const auto run = dktest::runProcessor (processor, input, rate, 333, { { dryWet, 0.0f }, { realTime, rt ? 1.0f : 0.0f } });
        EXPECT_EQ (run.latency, rt ? 129 : 2048);
        // Past the first control block, over which the dry/wet amount glides to 0.
        for (int c = 0; c < 2; ++c)
            EXPECT_LT (residualDb (run.channel (0, c), input, run.latency, (size_t) (rate * 0.02)), -100.0) << "real time " << rt;
    }
}

TEST (HarmonyVoices, ValuesSetBeforeTheFirstBlockHoldFromItsFirstSample)
{
    // A render or a bounce sets its values, then plays: Dry/Wet 0 must leave the main output
    // the dry input from the first sample, not after a glide from the default mix.
    const double rate = 48000.0;
    const auto input = dktest::voiceLike (230.0, rate, (size_t) (rate * 0.3));
    for (bool rt : { false, true })
    {
        PitchProcessor processor;
        const auto run = dktest::runProcessor (processor, input, rate, 256, { { dryWet, 0.0f }, { realTime, rt ? 1.0f : 0.0f } });
        for (int c = 0; c < 2; ++c)
            EXPECT_LT (residualDb (run.channel (0, c), input, run.latency, 0), -100.0) << "real time " << rt;
    }
}

TEST (HarmonyVoices, VoiceAtDelayZeroLinesUpWithTheDryPath)
{
    // Voice 1 at unity, DryWet 50: dry and wet both at full gain. In step, every
    // harmonic of the main output is the input's doubled (+6 dB); a voice that lags the
    // dry path combs them. The voice bus itself is the input as late as the reported
    // latency, to the sample.
    const double rate = 48000.0;
    const double f0 = 186.0;
    // A little vibrato, so the signal does not repeat and one lag alone matches it.
    const auto input = dktest::voiceLike (f0, rate, (size_t) (rate * 1.2), 10.0);
    for (bool rt : { false, true })
    {
        PitchProcessor processor;
        const auto run = dktest::runProcessor (processor, input, rate, 480, { { dryWet, 50.0f }, { realTime, rt ? 1.0f : 0.0f } });
        const size_t from = (size_t) (rate * 0.5);
        const int length = (int) (input.size() - from);

        int bestLag = 0;
        double best = -1.0e30;
        for (int lag = 0; lag < 2400; ++lag)
        {
            double sum = 0.0;
            for (size_t i = from; i < input.size(); ++i)
                sum += (double) run.channel (1, 0)[i] * input[i - (size_t) lag];
            if (sum > best)
            {
                best = sum;
                bestLag = lag;
            }
        }
        EXPECT_EQ (bestLag, run.latency) << "real time " << rt;

        for (int k = 1; k <= 6; ++k)
        {
            const double out = SignalMeasure::amplitudeAt (run.channel (0, 0), k * f0, rate, (int) from, length);
            const double in = SignalMeasure::amplitudeAt (input, k * f0, rate, (int) from, length);
            EXPECT_NEAR (SignalMeasure::toDb (out / in), 6.02, 0.5) << "harmonic " << k << " real time " << rt;
        }
    }
}

TEST (HarmonyVoices, DryWetLaw)
{
    // Voices off: the main output is the dry signal times the dry gain.
    const double rate = 44100.0;
    const auto input = dktest::voiceLike (220.0, rate, (size_t) (rate * 0.3));
    struct Case
    {
        float amount;
        double dryGain;
    };
    const Case cases[] = { { 0.0f, 1.0 }, { 50.0f, 1.0 }, { 75.0f, std::pow (0.5, 1.5) }, { 100.0f, 0.0 } };
    for (const auto& c : cases)
    {
        PitchProcessor processor;
        const auto run = dktest::runProcessor (processor, input, rate, 512, { { dryWet, c.amount }, { PitchSlots::harmonyVoice (0, PitchSlot::Voice1State), 0.0f } });
        const double gain = rms (run.channel (0, 0), (size_t) run.latency) / rms (input, 0);
        EXPECT_NEAR (gain, c.dryGain, 0.01) << c.amount;
    }

    // Dry off, one unity voice: the main output is the wet signal times the wet gain.
    const Case wetCases[] = { { 25.0f, std::pow (0.5, 1.5) }, { 50.0f, 1.0 }, { 100.0f, 1.0 } };
    for (const auto& c : wetCases)
    {
        PitchProcessor processor;
        const auto run = dktest::runProcessor (processor, input, rate, 512, { { dryWet, c.amount } });
        std::vector<float> wetOnly (input.size());
        const auto& main = run.channel (0, 0);
        const auto& voice = run.channel (1, 0);
        const int delay = run.latency;
        for (size_t i = (size_t) delay; i < input.size(); ++i)
            wetOnly[i] = main[i] - (float) (c.amount <= 50.0f ? 1.0 : std::pow (2.0 - 2.0 * c.amount / 100.0, 1.5)) * input[i - (size_t) delay];
        EXPECT_NEAR (rms (wetOnly, (size_t) (rate * 0.15)) / rms (voice, (size_t) (rate * 0.15)), c.dryGain, 0.01) << c.amount;
    }
}

TEST (HarmonyVoices, ScaleCorrectionReachesTheNearestNoteWithinQuantizeSpeed)
{
    const double rate = 44100.0;
    const double f0 = 220.0 * std::pow (2.0, 0.35 / 12.0); // 35 cents sharp of A3
    const auto input = dktest::voiceLike (f0, rate, (size_t) (rate * 1.2));
    PitchProcessor processor;
    const auto run = dktest::runProcessor (processor, input, rate, 256,
                                           { { scale, 0.0f }, { tuneCorrection, 2.0f }, { quantizeSpeed, 100.0f } });
    // The first detection arrives one window in; the voice plays one window late; the
    // correction needs the QuantizeSpeed time on top.
    const size_t corrected = (size_t) (2 * 2048 + 129 + rate * 0.1);
    const double measured = dktest::yinMedian (run.channel (1, 0), corrected, input.size(), rate);
    EXPECT_NEAR (dktest::centsBetween (measured, 220.0), 0.0, 5.0);
}

namespace
{
/** Per-frame pitch errors in cents against a fixed frequency (unvoiced frames count as
    misses of 1200 cents). */
std::vector<double> frameErrors (const std::vector<float>& x, size_t from, double expected, double rate)
{
    std::vector<double> errors;
    for (size_t pos = from; pos + 2048 <= x.size(); pos += 512)
    {
        const double f = dktest::yinFrame (x.data() + pos, 2048, rate);
        errors.push_back (f > 0.0 ? std::abs (dktest::centsBetween (f, expected)) : 1200.0);
    }
    return errors;
}
} // namespace

TEST (HarmonyVoices, PitchAccuracyAndCorrectionFigures)
{
    // Harmony intervals on steady notes: the median error of every voice stays within
    // 2 cents. A vowel 35 cents sharp, corrected: nearly every frame within 10 cents of
    // the scale note once the correction has settled.
    const double rate = 48000.0;
    for (double f0 : { 110.0, 220.0, 392.0 })
    {
        const std::array<int, 4> intervals { -12, -5, 4, 7 };
        const auto input = dktest::voiceLike (f0, rate, (size_t) (rate * 1.2));
        PitchProcessor processor;
        const auto run = dktest::runProcessor (processor, input, rate, 512, fourVoices (intervals));
        for (int v = 0; v < 4; ++v)
        {
            const double expected = f0 * std::pow (2.0, intervals[(size_t) v] / 12.0);
            EXPECT_LT (dktest::median (frameErrors (run.channel (1 + v, 0), (size_t) (rate * 0.5), expected, rate)), 2.0)
                << "f0 " << f0 << " interval " << intervals[(size_t) v];
        }
    }

    const double sharp = 220.0 * std::pow (2.0, 0.35 / 12.0);
    const auto vowel = dktest::voiceLike (sharp, rate, (size_t) (rate * 1.5));
    PitchProcessor processor;
    const auto run = dktest::runProcessor (processor, vowel, rate, 256, { { scale, 0.0f }, { tuneCorrection, 2.0f }, { quantizeSpeed, 20.0f } });
    const auto errors = frameErrors (run.channel (1, 0), (size_t) (rate * 0.5), 220.0, rate);
    const auto within = std::count_if (errors.begin(), errors.end(), [] (double e) { return e <= 10.0; });
    EXPECT_GE ((double) within / (double) errors.size(), 0.99) << "median " << dktest::median (errors);
}
