// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/Lfo2.h"

#include <cmath>

namespace DorvikDSP
{

// Produces a low-frequency control signal block by block, building it in place in the caller's
// output buffer. First a phase is written, either by a free phasor at freeRate or by a beat phasor
// whose rate is snapped against syncRates, which the constructor lists from 256 bars down to
// 1/256. That phase is then shaped by the oscillator, or replaced by the random oscillator, and
// can be smoothed. An optional fixed low-pass follows, then buffer-form scale and offset and a
// clamp to -1..1. processPair gives two LFOs on one channel the same steps, pairing their phasors
// and filters where both use them. The mode flags are public fields read on every block, and
// prepare must run before processing.
Lfo2::Lfo2()
    : syncRates { 256.0f, 128.0f, 64.0f, 32.0f, 16.0f, 8.0f, 4.0f, 2.0f, 1.0f,
                  1.0f / 2.0f, 3.0f / 8.0f, 1.0f / 3.0f, 1.0f / 4.0f, 3.0f / 16.0f, 1.0f / 6.0f,
                  1.0f / 8.0f, 1.0f / 12.0f, 1.0f / 16.0f, 1.0f / 24.0f, 1.0f / 32.0f,
                  1.0f / 64.0f, 1.0f / 128.0f, 1.0f / 256.0f }
{
    // Each waveform starts where it is at 0 and about to rise (cosine, sine, triangle),
    // at +1 (square) or at its end (saws).
    oscillator.phaseOffsets = { 0.75f, 0.75f, 0.75f, 0.0f, 0.5f, 0.0f, 0.0f };
}

void Lfo2::prepare (int numChannels, double newSampleRate)
{
    // Every sub-block is prepared whichever modes are set, so syncMode and waveMode can change
    // between blocks without a new prepare.
    ProcessBlock::prepare (numChannels, newSampleRate);
    freePhasor.prepare (numChannels, newSampleRate);
    tempoPhasor.prepare (numChannels, newSampleRate);
    oscillator.prepare (numChannels, newSampleRate);
    random.prepare (numChannels, newSampleRate);
    smoother.prepare (numChannels, newSampleRate);
    filter.prepare (numChannels, newSampleRate);
}

void Lfo2::reset()
{
    freePhasor.reset();
    tempoPhasor.reset();
    oscillator.reset();
    random.reset();
    smoother.reset();
    filter.reset();
}

float Lfo2::snapSyncRate (float requested) const noexcept
{
    // With triplets allowed there is no snapping, so any rate, including 1/3 or 1/6, reaches the
    // phasor.
    if (allowTriplets)
        return requested;

    const auto sixtyFourths = requested * 64.0f;

    // For example, 0.75 bars is 48 sixty-fourths, a whole number, so it passes unchanged.
    if (sixtyFourths == std::trunc (sixtyFourths))
        return requested;

    // The table is in descending order, so the first entry below the request is the largest one
    // below it. For example, 1/3 gives 21.33 sixty-fourths, not whole; the scan passes 3/8 and 1/3
    // itself and returns 1/4.
    for (auto r : syncRates)
        if (r < requested)
            return r;

    // Only a request at or below 1/256 bar that is not whole in sixty-fourths gets here, and it
    // leaves the phasor's rate as it was.
    return tempoPhasor.rate;
}

void Lfo2::process (float* output, int count, int channel, const Lfo2Parameters* parameters)
{
    // An empty or negative count writes nothing and advances no state.
    if (count <= 0)
        return;
    processPhase (output, count, channel, *parameters);
    processWave (output, count, channel, *parameters);
    if (filterOn)
    {
        const auto lowPass = lowPassSettings();
        filter.process (output, count, channel, &lowPass);
    }
    // Scale and offset come after the filter and the clamp comes last, so the final output stays
    // within -1..1 whatever the filter overshoots.
    processFromFilter (output, count, *parameters);
}

void Lfo2::processPair (Lfo2& first, Lfo2& second, float* firstOutput, float* secondOutput, int count, int channel,
                        const Lfo2Parameters& firstParameters, const Lfo2Parameters& secondParameters)
{
    if (count <= 0)
        return;
    // Neither LFO reads the other's state: each one's steps run as in process, the low-passes
    // side by side.
    if (first.syncMode == freeRunning && second.syncMode == freeRunning)
    {
        const auto f = first.freePhasorParameters (firstParameters), g = second.freePhasorParameters (secondParameters);
        // Only when both phasors run free can they go through the paired phasor call; any tempo
        // mode takes the single path per LFO.
        Phasor::processPair (first.freePhasor, second.freePhasor, firstOutput, secondOutput, count, channel, f, g);
    }
    else
    {
        first.processPhase (firstOutput, count, channel, firstParameters);
        second.processPhase (secondOutput, count, channel, secondParameters);
    }
    first.processWave (firstOutput, count, channel, firstParameters);
    second.processWave (secondOutput, count, channel, secondParameters);
    const auto lowPass = lowPassSettings();
    // The paired filter runs only when both filters are on; with just one on, that filter runs
    // alone.
    if (first.filterOn && second.filterOn)
        BiquadFilter::processPair (first.filter, second.filter, lowPass, firstOutput, secondOutput, count, channel);
    else if (first.filterOn)
        first.filter.process (firstOutput, count, channel, &lowPass);
    else if (second.filterOn)
        second.filter.process (secondOutput, count, channel, &lowPass);
    first.processFromFilter (firstOutput, count, firstParameters);
    second.processFromFilter (secondOutput, count, secondParameters);
}

BiquadFilterParameters Lfo2::lowPassSettings() noexcept
{
    BiquadFilterParameters lowPass;
    lowPass.cutoff.setConstant (1000.0f);
    lowPass.resonance.setConstant (-3.0f);
    lowPass.gain.setConstant (0.0f);
    return lowPass;
}

void Lfo2::fillOffsets (PhasorOffsets& o, const Lfo2Parameters& p) noexcept
{
    // A value not in buffer form yields null, so a constant offset or shape has no effect.
    auto bufferOf = [] (const ParameterValue& v) { return v.useBuffer ? v.buffer : nullptr; };
    o.perChannelOffsets = p.channelOffsets;
    o.perChannelOffsetCount = p.channelOffsetCount;
    o.commonOffset = bufferOf (p.timeOffset);
    o.shape = bufferOf (p.timeShape);
    o.trigger = p.trigger;
}

PhasorParameters Lfo2::freePhasorParameters (const Lfo2Parameters& p) noexcept
{
    PhasorParameters f;
    fillOffsets (f, p);
    f.frequency = p.freeRate;
    return f;
}

void Lfo2::processPhase (float* output, int count, int channel, const Lfo2Parameters& p)
{
    if (syncMode == freeRunning)
    {
        const auto f = freePhasorParameters (p);
        freePhasor.process (output, count, channel, &f);
    }
    else if (syncMode == tempo || syncMode == tempoLocked)
    {
        // The rate is taken once per block from syncRate's block value, before the phasor runs.
        tempoPhasor.rate = snapSyncRate (p.syncRate.blockValue());
        BeatPhasorParameters b;
        fillOffsets (b, p);
        b.followHost = syncMode == tempoLocked;
        tempoPhasor.process (output, count, channel, &b);
    }
}

void Lfo2::processWave (float* output, int count, int channel, const Lfo2Parameters& p)
{
    if (waveMode == oscillatorWave)
    {
        OscillatorParameters o;
        o.frequency = p.freeRate;
        o.timeShape = p.timeShape;
        o.perChannelOffsets = p.channelOffsets;
        o.perChannelOffsetCount = p.channelOffsetCount;
        // The buffer already holds the phase, so the oscillator uses frequency only to pick its
        // band-limited tables.
        o.externalPhase = true;
        oscillator.process (output, count, channel, &o);
    }
    else if (waveMode == randomWave)
    {
        random.process (output, count, channel);
    }

    if (smoothOn)
    {
        SmoothParameters s { p.smooth };
        smoother.process (output, count, channel, &s);
    }
}

void Lfo2::processFromFilter (float* output, int count, const Lfo2Parameters& p)
{
    const auto len = (VectorLength) count;
    auto bufferOf = [] (const ParameterValue& v) { return v.useBuffer ? v.buffer : nullptr; };

    if (const auto* scale = bufferOf (p.scale))
        vectorMultiply (output, scale, output, len);

    if (const auto* offset = bufferOf (p.offset))
        vectorAddInPlace (offset, output, len);

    // For example, 1.4 becomes 1 and -1.3 becomes -1.
    clampToLevelInPlace (output, len, -1.0f, clampBelow);
    clampToLevelInPlace (output, len, 1.0f, clampAbove);
}

} // namespace DorvikDSP
