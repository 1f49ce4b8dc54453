// SPDX-License-Identifier: GPL-3.0-or-later
// Fences units that misbehave on empty or full-size calls, make sound from silence, depend on the host's block length, or keep sounding after a reset.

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
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// 12288 is 3 × 4096, so a run in blocks of 4096 splits the signal evenly, and the full-size test
// covers it in exactly three calls.
constexpr int signalLength = 12288;
constexpr double rate = 48000.0;

/** Per-sample parameter signals, long enough for the whole test signal. */
struct Lane
{
    // A constant per-sample lane as long as the whole signal. at(position) returns the lane from
    // the slice's start, so parameter buffers line up with the audio however the signal is cut.
    explicit Lane (float value) : values ((size_t) signalLength, value) {}
    const float* at (int position) const { return values.data() + position; }
    std::vector<float> values;
};

/** One unit behind a common face: prepared once, then fed consecutive slices of one
    signal; position is where the slice starts in the whole signal. */
struct Adapter
{
    virtual ~Adapter() = default;
    virtual void prepare() = 0;
    virtual void reset() = 0;
    virtual void process (float* samples, int count, int position) = 0;
};

// The unit is held by shared_ptr, so settings the factory made on it (curve type, wave mode,
// shape) stay with the adapter. prepare is always mono at 48 kHz.
template <typename Unit, typename Process>
struct LambdaAdapter : Adapter
{
    LambdaAdapter (std::shared_ptr<Unit> u, Process q) : unit (std::move (u)), processFn (q) {}
    void prepare() override { unit->prepare (1, rate); }
    void reset() override { unit->reset(); }
    void process (float* s, int n, int position) override { processFn (*unit, s, n, position); }
    std::shared_ptr<Unit> unit;
    Process processFn;
};

template <typename Unit, typename Process>
std::unique_ptr<Adapter> adapt (std::shared_ptr<Unit> unit, Process process)
{
    return std::make_unique<LambdaAdapter<Unit, Process>> (std::move (unit), process);
}

struct UnitCase
{
    std::string name;
    // A factory that returns a new unit on each call, so every run begins from a freshly
    // constructed unit.
    std::function<std::unique_ptr<Adapter>()> make;
    /** Silence in gives silence out (for generators: their idle input gives silence). */
    bool silentForSilence;
    /** The output must not depend on how the signal is cut into blocks. */
    bool blockLengthFree;
    /** Allowed difference between cuttings: single-precision state handed between calls. */
    float tolerance = 0.0f;
    /** The output is a phase: 0 and 1 are the same place. */
    bool circular = false;
    /** A reset takes the unit back to where a fresh one starts. Noise sources carry
        their sequence on through a reset by design, so voices reset together do not
        all restart the same noise. */
    bool restartsOnReset = true;
};

std::vector<UnitCase> unitCases()
{
    // The lanes are static, so the pointers that at() gives the adapters stay valid for as long as
    // any adapter exists.
    static const Lane zero (0.0f), tenMs (10.0f), halfFeedback (0.5f), cutoff (700.0f), resonance (3.0f),
        control (0.3f), hundredHz (100.0f), gate (1.0f), velocity (0.8f), sustain (0.6f), gainDb (-6.0f),
        mixPercent (30.0f), skew (0.5f), smoothMs (1.0f);

    std::vector<UnitCase> cases;

    cases.push_back ({ "Gain", [] { return adapt (std::make_shared<Gain>(), [] (Gain& u, float* s, int n, int position) {
                                        GainParameters p;
                                        p.gainDb.setBuffer (gainDb.at (position));
                                        u.process (s, n, &p);
                                    }); }, true, true });

    // The wet signal is the dry one scaled by -0.5 and mixed back into s, so silence in still
    // gives silence out.
    cases.push_back ({ "DryWet", [] { return adapt (std::make_shared<DorvikDSP::DryWet>(), [] (DorvikDSP::DryWet& u, float* s, int n, int position) {
                                          ParameterValue mix;
                                          mix.setBuffer (mixPercent.at (position));
                                          std::vector<float> wet (s, s + n);
                                          for (auto& w : wet)
                                              w *= -0.5f;
                                          u.mix (s, wet.data(), s, n, mix);
                                      }); }, true, true });

    // The last two flags mark this unit silent for silence but exempt from the block-length
    // comparison.
    cases.push_back ({ "EnvelopeFollower", [] { return adapt (std::make_shared<EnvelopeFollower>(), [] (EnvelopeFollower& u, float* s, int n, int) {
                                                    EnvelopeFollowerParameters p;
                                                    p.attackMs.setConstant (5.0f);
                                                    p.releaseMs.setConstant (50.0f);
                                                    p.amount.setConstant (1.0f);
                                                    u.process (s, n, 0, &p);
                                                }); }, true, false });

    cases.push_back ({ "PeakMeter", [] {
        // The meter leaves the samples alone; its level is written over the block so it
        // can be compared.
        return adapt (std::make_shared<PeakMeter>(), [] (PeakMeter& u, float* s, int n, int) {
            u.process (s, n, 0);
            // The guard keeps the zero-length call from writing s[-1].
            if (n > 0)
                s[n - 1] = u.getLevel (0);
        }); }, true, false });

    // Types 0 to 7 are each a separate case, allowed 2e-5 of difference between cuttings.
    for (int type = 0; type < 8; ++type)
        cases.push_back ({ "BiquadFilter type " + std::to_string (type), [type] { return adapt (std::make_shared<BiquadFilter> (type), [] (BiquadFilter& u, float* s, int n, int) {
                                                                                      BiquadFilterParameters p;
                                                                                      p.cutoff.setConstant (700.0f);
                                                                                      p.resonance.setConstant (3.0f);
                                                                                      p.gain.setConstant (4.0f);
                                                                                      u.process (s, n, 0, &p);
                                                                                  }); }, true, true, 2e-5f });

    cases.push_back ({ "BiquadFilter per-sample settings", [] { return adapt (std::make_shared<BiquadFilter>(), [] (BiquadFilter& u, float* s, int n, int position) {
                                                                    BiquadFilterParameters p;
                                                                    p.cutoff.setBuffer (cutoff.at (position));
                                                                    p.resonance.setBuffer (resonance.at (position));
                                                                    p.gain.setConstant (0.0f);
                                                                    u.process (s, n, 0, &p);
                                                                }); }, true, true, 2e-5f });

    cases.push_back ({ "DoubleFilter", [] { return adapt (std::make_shared<DoubleFilter>(), [] (DoubleFilter& u, float* s, int n, int position) {
                                                DoubleFilterParameters p { control.at (position) };
                                                u.process (s, n, 0, &p);
                                            }); }, true, true, 2e-5f });

    cases.push_back ({ "DelayLine", [] { return adapt (std::make_shared<DelayLine>(), [] (DelayLine& u, float* s, int n, int position) {
                                             DelayLineParameters p;
                                             p.delayMs.setBuffer (tenMs.at (position));
                                             p.feedback.setBuffer (halfFeedback.at (position));
                                             u.process (s, n, 0, &p);
                                         }); }, true, true });

    // A 0 ms delay with 0.7 feedback exercises the shortest delay the line can take.
    cases.push_back ({ "DelayLine shortest delay", [] { return adapt (std::make_shared<DelayLine>(), [] (DelayLine& u, float* s, int n, int) {
                                                            DelayLineParameters p;
                                                            p.delayMs.setConstant (0.0f);
                                                            p.feedback.setConstant (0.7f);
                                                            u.process (s, n, 0, &p);
                                                        }); }, true, true });

    cases.push_back ({ "Waveshaper", [] {
        auto shaper = std::make_shared<Waveshaper>();
        shaper->curveType = Waveshaper::skew;
        shaper->positiveSkew = true;
        return adapt (shaper, [] (Waveshaper& u, float* s, int n, int position) {
            WaveshaperParameters p;
            p.amount.setBuffer (skew.at (position));
            u.process (s, n, 0, &p);
        }); }, true, true });

    cases.push_back ({ "ADSR", [] { return adapt (std::make_shared<DorvikDSP::ADSR>(), [] (DorvikDSP::ADSR& u, float* s, int n, int position) {
                                        // The input decides the gate: the idle (silent) input keeps it closed.
                                        std::vector<float> g ((size_t) n);
                                        for (int i = 0; i < n; ++i)
                                            g[(size_t) i] = s[i] != 0.0f && (position + i) % 3000 < 2000 ? 1.0f : 0.0f;
                                        DorvikDSP::ADSRParameters p;
                                        p.attackMs.setBuffer (tenMs.at (position));
                                        p.decayMs.setBuffer (tenMs.at (position));
                                        p.sustain.setBuffer (sustain.at (position));
                                        p.releaseMs.setBuffer (tenMs.at (position));
                                        u.process (s, n, g.data(), velocity.at (position), zero.at (position), &p);
                                    }); }, true, true });

    // Marked not silent for silence, and compared circularly with a tolerance of 1e-4, because 0
    // and 1 are the same phase.
    cases.push_back ({ "Phasor", [] { return adapt (std::make_shared<Phasor>(), [] (Phasor& u, float* s, int n, int position) {
                                          PhasorParameters p;
                                          p.frequency.setBuffer (hundredHz.at (position));
                                          u.process (s, n, 0, &p);
                                      }); }, false, true, 1e-4f, true });

    cases.push_back ({ "BeatPhasor", [] { return adapt (std::make_shared<BeatPhasor>(), [] (BeatPhasor& u, float* s, int n, int) {
                                              BeatPhasorParameters p;
                                              u.process (s, n, 0, &p);
                                          }); }, false, true, 1e-4f, true });

    cases.push_back ({ "SampleAndHold", [] { return adapt (std::make_shared<SampleAndHold>(), [] (SampleAndHold& u, float* s, int n, int position) {
                                                 std::vector<float> trigger ((size_t) n);
                                                 for (int i = 0; i < n; ++i)
                                                     trigger[(size_t) i] = (position + i) % 500 < 250 ? 1.0f : 0.0f;
                                                 std::vector<float> input (s, s + n);
                                                 u.process (input.data(), trigger.data(), s, 0, n);
                                             }); }, true, true });

    // Its tolerance is 0 across cuttings. restartsOnReset is false, so the reset-restart test
    // skips it.
    cases.push_back ({ "Noise", [] { return adapt (std::make_shared<DorvikDSP::Noise>(), [] (DorvikDSP::Noise& u, float* s, int n, int) {
                                         u.generate (s, n);
                                     }); }, false, true, 0.0f, false, false });

    cases.push_back ({ "Oscillator", [] {
        auto osc = std::make_shared<DorvikDSP::Oscillator>();
        osc->shape = DorvikDSP::Oscillator::triangle;
        return adapt (osc, [] (DorvikDSP::Oscillator& u, float* s, int n, int) {
            DorvikDSP::OscillatorParameters p;
            p.externalPhase = false;
            p.frequency.setConstant (50.0f);
            u.process (s, n, 0, &p);
        }); }, false, true, 1e-3f });

    cases.push_back ({ "RandomOscillator", [] { return adapt (std::make_shared<DorvikDSP::RandomOscillator>(), [] (DorvikDSP::RandomOscillator& u, float* s, int n, int position) {
                                                    // The test signal is replaced by a ramp from 0 to 1
                                                    // every 600 samples, indexed by absolute position,
                                                    // so each cutting gives the unit the same input.
                                                    for (int i = 0; i < n; ++i)
                                                        s[i] = (float) ((position + i) % 600) / 600.0f;
                                                    u.process (s, n, 0);
                                                }); }, false, true, 0.0f, false, false });

    for (int wave : { 0, 1 })
        cases.push_back ({ "Lfo2 wave " + std::to_string (wave), [wave] {
            auto lfo = std::make_shared<DorvikDSP::Lfo2>();
            lfo->waveMode = wave;
            lfo->smoothOn = true;
            lfo->filterOn = true;
            return adapt (lfo, [] (DorvikDSP::Lfo2& u, float* s, int n, int position) {
                DorvikDSP::Lfo2Parameters p;
                p.freeRate.setBuffer (hundredHz.at (position));
                p.smooth.setBuffer (smoothMs.at (position));
                u.process (s, n, 0, &p);
            }); }, false, true, 1e-3f, false, wave == 0 });

    return cases;
}

std::vector<float> testSignal()
{
    // Tests compare the outputs of separate testSignal calls exactly, which relies on a freshly
    // constructed Noise producing the same sequence every time.
    auto s = SignalMeasure::sine (440.0, rate, signalLength, 0.5);
    DorvikDSP::Noise noise;
    std::vector<float> n ((size_t) signalLength);
    noise.generate (n.data(), signalLength);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] += 0.2f * n[i];
    return s;
}

/** Feeds a whole signal through a unit as it stands, cut by the pattern of block lengths. */
std::vector<float> feed (Adapter& unit, std::vector<float> s, const std::vector<int>& pattern)
{
    size_t k = 0;
    for (int position = 0; position < (int) s.size();)
    {
        // The pattern repeats and the final slice is clipped. For example, {4096, 5, 4000} over
        // 12288 gives slices of 4096, 5, 4000, 4096, 5 and 86.
        const auto n = std::min (pattern[k++ % pattern.size()], (int) s.size() - position);
        unit.process (s.data() + position, n, position);
        position += n;
    }
    return s;
}

/** Runs the whole signal through a fresh unit, cut by the pattern of block lengths. */
std::vector<float> runCut (const UnitCase& c, std::vector<float> s, const std::vector<int>& pattern)
{
    auto unit = c.make();
    unit->prepare();
    return feed (*unit, std::move (s), pattern);
}
} // namespace

TEST (UnitProperties, ZeroLengthCallsReturnAtOnceAndChangeNothing)
{
    for (const auto& c : unitCases())
    {
        auto unit = c.make();
        unit->prepare();
        // A heap block of exactly one sample: a unit reading samples[count - 1] on an
        // empty call reads before it.
        auto sentinel = std::make_unique<float[]> (1);
        sentinel[0] = 123.0f;
        unit->process (sentinel.get(), 0, 0);
        EXPECT_EQ (sentinel[0], 123.0f) << c.name;

        // The unit that received the empty call must then match a reference unit that never got
        // one, sample for sample, over the first 4096 samples.
        auto reference = c.make();
        reference->prepare();
        auto a = testSignal(), b = testSignal();
        unit->process (a.data(), 4096, 0);
        reference->process (b.data(), 4096, 0);
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (a[(size_t) i], b[(size_t) i]) << c.name << ": an empty call changed the state";
    }
}

TEST (UnitProperties, FullSizeCallsGiveFiniteOutput)
{
    for (const auto& c : unitCases())
    {
        auto unit = c.make();
        unit->prepare();
        auto s = testSignal();
        for (int position = 0; position + 4096 <= signalLength; position += 4096)
            unit->process (s.data() + position, 4096, position);
        for (auto v : s)
            ASSERT_TRUE (std::isfinite (v)) << c.name;
    }
}

TEST (UnitProperties, SilenceStaysSilent)
{
    for (const auto& c : unitCases())
    {
        if (! c.silentForSilence)
            continue;

        // Silent units must give exactly 0.0 at every sample, not merely something small.
        const auto out = runCut (c, std::vector<float> ((size_t) signalLength, 0.0f), { 4096 });
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], 0.0f) << c.name << " at " << i;
    }
}

TEST (UnitProperties, BlockLengthDoesNotChangeTheResult)
{
    const std::vector<std::vector<int>> cuttings = { { 1 }, { 7, 64, 100, 1 }, { 333 }, { 4096, 5, 4000 } };

    for (const auto& c : unitCases())
    {
        if (! c.blockLengthFree)
            continue;

        // The reference is the whole signal in blocks of 4096. Each cutting runs on a fresh unit
        // and is compared to it within the case's tolerance.
        const auto whole = runCut (c, testSignal(), { 4096 });

        for (const auto& cutting : cuttings)
        {
            const auto cut = runCut (c, testSignal(), cutting);
            for (size_t i = 0; i < whole.size(); ++i)
            {
                auto difference = std::abs (cut[i] - whole[i]);
                // For phases, a difference near 1 counts as small. For example, 0.99995 against
                // 0.00001 differs by 0.99994, which becomes 0.00006.
                if (c.circular)
                    difference = std::min (difference, std::abs (1.0f - difference));
                ASSERT_LE (difference, c.tolerance) << c.name << " cut by " << cutting.front() << " at " << i;
            }
        }
    }
}

TEST (UnitProperties, ResetLeavesSilence)
{
    // Silence in after a reset gives exact silence out: nothing the signal left in a
    // unit's memory (filter state, delay lines, envelopes, held values, meter peaks)
    // survives the reset.
    for (const auto& c : unitCases())
    {
        if (! c.silentForSilence)
            continue;

        auto unit = c.make();
        unit->prepare();
        // After the unit has absorbed the whole test signal in blocks of 4096, the reset must
        // clear it, and silence in blocks of 512 must then come out exactly 0.
        feed (*unit, testSignal(), { 4096 });
        unit->reset();

        const auto silence = feed (*unit, std::vector<float> ((size_t) signalLength, 0.0f), { 512 });
        const auto loud = std::find_if (silence.begin(), silence.end(), [] (float v) { return v != 0.0f; });
        EXPECT_TRUE (loud == silence.end()) << c.name << " gives " << *loud << " at " << (loud - silence.begin()) << " after the reset";
    }
}

TEST (UnitProperties, ResetStartsAgainLikeAFreshUnit)
{
    // Generators do not fall silent, but a reset takes them back to where a freshly
    // prepared unit starts: the same signal afterwards gives the same output.
    for (const auto& c : unitCases())
    {
        if (! c.restartsOnReset)
            continue;

        const auto reference = runCut (c, testSignal(), { 4096 });

        auto unit = c.make();
        unit->prepare();
        // Leave the unit mid-way through a block pattern, away from any phase a whole
        // signal's length would bring back.
        feed (*unit, testSignal(), { 4096 });
        auto extra = testSignal();
        // The extra 1000 samples (position 0 is reused) leave the unit 13288 samples in, so a
        // whole-signal length cannot bring it back to where it started.
        unit->process (extra.data(), 1000, 0);
        unit->reset();

        const auto s = feed (*unit, testSignal(), { 4096 });
        // No tolerance here: after the reset, the output must match a fresh unit's output exactly.
        const auto differs = std::mismatch (s.begin(), s.end(), reference.begin());
        EXPECT_TRUE (differs.first == s.end()) << c.name << " gives " << *differs.first << " instead of " << *differs.second
                                               << " at " << (differs.first - s.begin()) << " after the reset";
    }
}
