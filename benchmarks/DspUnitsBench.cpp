// SPDX-License-Identifier: GPL-3.0-or-later
// Cost per sample of each DSP unit, on 512-sample blocks of one channel at 48 kHz.
// The "per_sample" counter is the time per processed sample.

#include "dsp/ADSR.h"
#include "dsp/BeatPhasor.h"
#include "dsp/BiquadFilter.h"
#include "dsp/DelayLine.h"
#include "dsp/DoubleFilter.h"
#include "dsp/DryWet.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/Gain.h"
#include "dsp/Lfo2.h"
#include "dsp/Noise.h"
#include "dsp/Oscillator.h"
#include "dsp/PeakMeter.h"
#include "dsp/Phasor.h"
#include "dsp/RandomOscillator.h"
#include "dsp/SampleAndHold.h"
#include "dsp/Waveshaper.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Every unit runs on one channel at 48 kHz, one 512-sample block per iteration.
constexpr int blockLength = 512;
constexpr double rate = 48000.0;

// The shared input: `signal` is a sine of 0.05 rad per sample (period ≈ 126 samples) at amplitude
// 0.5, and `ramp` rises from 0 to 511/512; `work` is the block each unit processes in place.
struct Buffers
{
    Buffers()
    {
        for (int i = 0; i < blockLength; ++i)
        {
            signal[(size_t) i] = 0.5f * std::sin (0.05f * (float) i);
            ramp[(size_t) i] = (float) i / blockLength;
        }
    }

    std::vector<float> signal = std::vector<float> (blockLength);
    std::vector<float> work = std::vector<float> (blockLength);
    std::vector<float> ramp = std::vector<float> (blockLength);
    // A fresh block-long vector of one value; callers keep it alive, because parameter buffers
    // point into its data.
    std::vector<float> constant (float v) const { return std::vector<float> (blockLength, v); }
};

// The counter is the samples per second, 512 × iterations ÷ time; kInvert turns it into seconds
// per sample.
void perSample (benchmark::State& state)
{
    state.counters["per_sample"] = benchmark::Counter ((double) blockLength,
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each iteration first restores `work` from `signal`, so every block sees the same input and not
// the last block's output. The copy is timed along with the unit. DoNotOptimize and ClobberMemory
// keep the processed block from being optimised away.
template <typename Body>
void runBlocks (benchmark::State& state, Buffers& b, Body body)
{
    for (auto _ : state)
    {
        b.work = b.signal;
        body (b.work.data());
        benchmark::DoNotOptimize (b.work.data());
        benchmark::ClobberMemory();
    }
    perSample (state);
}
} // namespace

static void BM_GainConstant (benchmark::State& state)
{
    Buffers b;
    Gain u;
    u.prepare (1, rate);
    GainParameters p;
    p.gainDb.setConstant (-6.0f);
    runBlocks (state, b, [&] (float* s) { u.process (s, blockLength, &p); });
}
BENCHMARK (BM_GainConstant);

// The same −6 dB as BM_GainConstant, but read from a per-sample buffer, so the pair shows the cost
// of buffered parameters.
static void BM_GainPerSample (benchmark::State& state)
{
    Buffers b;
    Gain u;
    u.prepare (1, rate);
    auto db = b.constant (-6.0f);
    GainParameters p;
    p.gainDb.setBuffer (db.data());
    runBlocks (state, b, [&] (float* s) { u.process (s, blockLength, &p); });
}
BENCHMARK (BM_GainPerSample);

static void BM_DryWet (benchmark::State& state)
{
    Buffers b;
    DorvikDSP::DryWet u;
    auto wet = b.constant (0.1f);
    auto mixPercent = b.constant (30.0f);
    ParameterValue mix;
    mix.setBuffer (mixPercent.data());
    // The dry input and the output are the same block, `s`; the wet signal is a constant 0.1 and
    // the mix is 30 on every sample.
    runBlocks (state, b, [&] (float* s) { u.mix (s, wet.data(), s, blockLength, mix); });
}
BENCHMARK (BM_DryWet);

static void BM_EnvelopeFollower (benchmark::State& state)
{
    Buffers b;
    EnvelopeFollower u;
    u.prepare (1, rate);
    EnvelopeFollowerParameters p;
    p.attackMs.setConstant (5.0f);
    p.releaseMs.setConstant (50.0f);
    p.amount.setConstant (1.0f);
    runBlocks (state, b, [&] (float* s) { u.process (s, blockLength, 0, &p); });
}
BENCHMARK (BM_EnvelopeFollower);

static void BM_PeakMeter (benchmark::State& state)
{
    Buffers b;
    PeakMeter u;
    // The meter is used without a prepare call, so only its process cost is timed.
    runBlocks (state, b, [&] (float* s) { u.process (s, blockLength, 0); });
}
BENCHMARK (BM_PeakMeter);

static void BM_BiquadConstant (benchmark::State& state)
{
    Buffers b;
    BiquadFilter u (BiquadCoefficients::peak);
    u.prepare (1, rate);
    BiquadFilterParameters p;
    p.cutoff.setConstant (1000.0f);
    p.resonance.setConstant (3.0f);
    p.gain.setConstant (6.0f);
    runBlocks (state, b, [&] (float* s) { u.process (s, blockLength, 0, &p); });
}
BENCHMARK (BM_BiquadConstant);

static void BM_BiquadModulated (benchmark::State& state)
{
    Buffers b;
    BiquadFilter u;
    u.prepare (1, rate);
    std::vector<float> cutoff (blockLength), resonance (blockLength, -3.0f);
    // The cutoff rises across the block from 500 to 500 + 4·511 = 2544 Hz, so the coefficients
    // change on every sample; the filter keeps its default type.
    for (int i = 0; i < blockLength; ++i)
        cutoff[(size_t) i] = 500.0f + 4.0f * (float) i;
    BiquadFilterParameters p;
    p.cutoff.setBuffer (cutoff.data());
    p.resonance.setBuffer (resonance.data());
    p.gain.setConstant (0.0f);
    runBlocks (state, b, [&] (float* s) { u.process (s, blockLength, 0, &p); });
}
BENCHMARK (BM_BiquadModulated);

static void BM_DoubleFilter (benchmark::State& state)
{
    Buffers b;
    DoubleFilter u;
    u.prepare (1, rate);
    auto control = b.constant (0.4f);
    DoubleFilterParameters p { control.data() };
    runBlocks (state, b, [&] (float* s) { u.process (s, blockLength, 0, &p); });
}
BENCHMARK (BM_DoubleFilter);

/** Both channels of a voice in one call, as the voices run it (per_sample counts one channel's sample). */
static void BM_DoubleFilterStereo (benchmark::State& state)
{
    Buffers b;
    DoubleFilter u;
    u.prepare (2, rate);
    auto control = b.constant (0.4f);
    DoubleFilterParameters p { control.data() };
    std::vector<float> right (blockLength);
    runBlocks (state, b, [&] (float* s) {
        // The right channel is copied from the restored left each iteration, inside the timed
        // loop; per_sample still counts only 512 samples, so it is the cost per sample of one
        // channel.
        right.assign (s, s + blockLength);
        u.processStereo (s, right.data(), blockLength, &p);
    });
}
BENCHMARK (BM_DoubleFilterStereo);

static void BM_DelayLine (benchmark::State& state)
{
    Buffers b;
    DelayLine u;
    u.prepare (1, rate);
    std::vector<float> ms (blockLength);
    // The delay sweeps from 20 to 20 + 0.01·511 = 25.11 ms over the block, which is 960 to about
    // 1205 samples at 48 kHz.
    for (int i = 0; i < blockLength; ++i)
        ms[(size_t) i] = 20.0f + 0.01f * (float) i;
    DelayLineParameters p;
    p.delayMs.setBuffer (ms.data());
    p.feedback.setConstant (0.3f);
    runBlocks (state, b, [&] (float* s) { u.process (s, blockLength, 0, &p); });
}
BENCHMARK (BM_DelayLine);

static void BM_Phasor (benchmark::State& state)
{
    Buffers b;
    Phasor u;
    u.prepare (1, rate);
    auto hz = b.constant (3.0f);
    PhasorParameters p;
    p.frequency.setBuffer (hz.data());
    runBlocks (state, b, [&] (float* s) { u.process (s, blockLength, 0, &p); });
}
BENCHMARK (BM_Phasor);

static void BM_BeatPhasor (benchmark::State& state)
{
    Buffers b;
    BeatPhasor u;
    u.prepare (1, rate);
    BeatPhasorParameters p;
    // The parameters are left at their defaults.
    runBlocks (state, b, [&] (float* s) { u.process (s, blockLength, 0, &p); });
}
BENCHMARK (BM_BeatPhasor);

static void BM_SampleAndHold (benchmark::State& state)
{
    Buffers b;
    SampleAndHold u;
    u.prepare (1, rate);
    // The unit reads `signal` and `ramp` directly and writes into `s`, so the restored copy in
    // `work` is only overwritten.
    runBlocks (state, b, [&] (float* s) { u.process (b.signal.data(), b.ramp.data(), s, 0, blockLength); });
}
BENCHMARK (BM_SampleAndHold);

static void BM_Noise (benchmark::State& state)
{
    Buffers b;
    DorvikDSP::Noise u;
    runBlocks (state, b, [&] (float* s) { u.generate (s, blockLength); });
}
BENCHMARK (BM_Noise);

static void BM_OscillatorCosine (benchmark::State& state)
{
    Buffers b;
    DorvikDSP::Oscillator u;
    u.prepare (1, rate);
    DorvikDSP::OscillatorParameters p;
    // The oscillator, the random oscillator and the waveshaper take the 0-to-1 ramp as their
    // per-block input in place of the sine.
    b.signal = b.ramp;
    runBlocks (state, b, [&] (float* s) { u.process (s, blockLength, 0, &p); });
}
BENCHMARK (BM_OscillatorCosine);

static void BM_RandomOscillator (benchmark::State& state)
{
    Buffers b;
    DorvikDSP::RandomOscillator u;
    u.prepare (1, rate);
    b.signal = b.ramp;
    runBlocks (state, b, [&] (float* s) { u.process (s, blockLength, 0); });
}
BENCHMARK (BM_RandomOscillator);

static void BM_Lfo (benchmark::State& state)
{
    Buffers b;
    DorvikDSP::Lfo2 u;
    u.smoothOn = true;
    u.filterOn = true;
    // The argument is 0 or 1, reported as `random:0` and `random:1`; smoothing and the filter are
    // both on in either case.
    u.waveMode = (int) state.range (0);
    u.prepare (1, rate);
    auto hz = b.constant (2.0f);
    auto smooth = b.constant (5.0f);
    auto shape = b.constant (0.3f);
    DorvikDSP::Lfo2Parameters p;
    p.freeRate.setBuffer (hz.data());
    p.smooth.setBuffer (smooth.data());
    p.timeShape.setBuffer (shape.data());
    runBlocks (state, b, [&] (float* s) { u.process (s, blockLength, 0, &p); });
}
BENCHMARK (BM_Lfo)->Arg (0)->Arg (1)->ArgName ("random");

static void BM_ADSR (benchmark::State& state)
{
    Buffers b;
    DorvikDSP::ADSR u;
    u.prepare (1, rate);
    // The gate is held at 1 and the trigger at 0 for every block.
    auto gate = b.constant (1.0f), velocity = b.constant (0.8f), trigger = b.constant (0.0f);
    auto attack = b.constant (20.0f), decay = b.constant (200.0f), sustain = b.constant (0.5f), release = b.constant (300.0f);
    DorvikDSP::ADSRParameters p;
    p.attackMs.setBuffer (attack.data());
    p.decayMs.setBuffer (decay.data());
    p.sustain.setBuffer (sustain.data());
    p.releaseMs.setBuffer (release.data());
    runBlocks (state, b, [&] (float* s) { u.process (s, blockLength, gate.data(), velocity.data(), trigger.data(), &p); });
}
BENCHMARK (BM_ADSR);

static void BM_WaveshaperSkew (benchmark::State& state)
{
    Buffers b;
    Waveshaper u;
    // The skew curve in its positive direction, with its amount buffered at 0.4.
    u.curveType = Waveshaper::skew;
    u.positiveSkew = true;
    u.prepare (1, rate);
    auto amount = b.constant (0.4f);
    WaveshaperParameters p;
    p.amount.setBuffer (amount.data());
    b.signal = b.ramp;
    runBlocks (state, b, [&] (float* s) { u.process (s, blockLength, 0, &p); });
}
BENCHMARK (BM_WaveshaperSkew);
