// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/modulation/Clock.h"

#include <algorithm>
#include <cmath>

namespace
{
int64_t floorDiv (int64_t a, int64_t b) noexcept
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t floorMod (int64_t a, int64_t b) noexcept
{
    return a - floorDiv (a, b) * b;
}

// Converts with saturation: a double beyond int64's range is undefined to cast.
int64_t saturate (double value) noexcept
{
    constexpr double limit = 4.0e18;
    if (! (value > -limit))
        return value != value ? 0 : (int64_t) -limit;
    return value < limit ? (int64_t) value : (int64_t) limit;
}

// Grid points computed from an accumulated position land a hair below the exact value;
// without this tolerance a step would move by a sample depending on rounding.
constexpr double tickTolerance = 1.0e-9;
constexpr double sampleTolerance = 1.0e-6;
} // namespace

void Clock::setTempo (double bpm) noexcept
{
    if (std::isfinite (bpm) && bpm > 0.0)
        tempo = bpm;
}

bool Clock::passesChance() noexcept
{
    const int r = random->next();
    return saturate (std::round (chance * 10.0)) >= (int64_t) (r % 1001);
}

Clock::LookAheadKey Clock::lookAheadKey (int startSample, bool restarting) const noexcept
{
    return { sampleRate, groove, stepsPerBeat, tempo, position, lastTick, restarting ? 0 : counter, period, tickOffset,
             startSample, hostLocked, playing, armed, secondHalf };
}

int Clock::samplesUntilNextStep (int limit, int startSample, bool restarting) const noexcept
{
    if (limit <= 0)
        return 0;

    const auto key = lookAheadKey (startSample, restarting);
    if (lastLookAhead.limit >= limit && lastLookAhead.key == key)
        return lastLookAhead.offset >= 0 && lastLookAhead.offset < limit ? lastLookAhead.offset : limit;

    const int offset = lookAhead (limit, startSample, restarting);
    lastLookAhead = { key, limit, offset < limit ? offset : -1 };
    return offset;
}

int Clock::lookAhead (int limit, int startSample, bool restarting) const noexcept
{
    // A copy runs the call ahead with process itself: no second account of the grid to
    // drift from it. It runs in chunks, as a host block cut into calls gives the triggers
    // of one call; a sample at a time would pay a whole call per sample.
    Clock ahead = *this;
    if (restarting)
        ahead.restartCounter();
    RandomSource scratch;
    ahead.random = &scratch;
    ahead.chance = 100.0;
    constexpr int chunk = 64;
    float triggers[chunk];
    for (int done = 0; done < limit; done += chunk)
    {
        const int n = std::min (chunk, limit - done);
        ahead.process (triggers, n, done == 0 ? startSample : 0);
        for (int i = done == 0 ? 1 : 0; i < n; ++i)
            if (triggers[i] > 0.0f)
                return done + i;
    }
    return limit;
}

void Clock::process (float* triggers, int numSamples, int startSample)
{
    if (numSamples <= 0)
        return;

    if (triggers != nullptr)
        std::fill (triggers, triggers + numSamples, 0.0f);

    // "Off" (or anything not usable as a grid) stops the clock instead of dividing by it.
    if (! (std::isfinite (stepsPerBeat) && stepsPerBeat > 0.0))
        return;

    if (hostLocked)
        processHostLocked (triggers, numSamples, startSample);
    else
        processFree (triggers, numSamples);
}

void Clock::processFree (float* triggers, int numSamples)
{
    // In double: 20 ms divided in float is a hair short of 0.02 s, which truncates a
    // 960-sample step at 48 kHz to 959.
    const double samplesPerStep = (double) period / 1000.0 * sampleRate;
    // A step shorter than one sample (groove at its extremes, or a zero period) would
    // leave the counter running past its end for ever; every step lasts at least a sample.
    const auto stepLength = [] (double samples) {
        return std::max<int64_t> (1, saturate (samples + sampleTolerance));
    };
    const int64_t firstLength = stepLength ((1.0 + groove) * samplesPerStep);
    const int64_t secondLength = stepLength ((1.0 - groove) * samplesPerStep);

    // With no triggers wanted every step's value lands on one scratch float: the same
    // loop serves both callers, and a block runs no second copy of it.
    float unheard = 0.0f;
    float* const out = triggers != nullptr ? triggers : &unheard;
    const int stride = triggers != nullptr ? 1 : 0;

    // Step by step rather than sample by sample: between two step starts the counter
    // only counts, and the triggers there are the zeros already written.
    int i = 0;
    while (i < numSamples)
    {
        if (counter == 0)
            out[i * stride] = passesChance() ? 1.0f : 0.0f;

        const int64_t length = secondHalf ? secondLength : firstLength;
        const int64_t taken = std::min<int64_t> (std::max<int64_t> (1, length - counter), numSamples - i);
        counter += taken;
        i += (int) taken;
        if (counter >= length)
        {
            counter = 0;
            secondHalf = ! secondHalf;
        }
    }
}

void Clock::processHostLocked (float* triggers, int numSamples, int startSample)
{
    const int64_t samplesPerBeat = saturate (60.0 / tempo * sampleRate);
    const int64_t ticksPerStep = std::max<int64_t> (1, saturate (std::round (ticksPerBeat / stepsPerBeat)));
    const double increment = tempo / 60.0 * (1.0 / sampleRate);
    const int64_t stepSamples = std::max<int64_t> (1, saturate (std::floor ((double) samplesPerBeat / stepsPerBeat)));
    const int64_t grooveDelay = saturate (std::floor (groove * (double) stepSamples));
    const auto latestFire = 0.95 * (double) stepSamples;

    // The sample position inside the step is taken where this call begins in the host
    // block, so a block cut into pieces swings exactly like the whole block.
    position += (double) startSample * increment;
    const int64_t startOffset = saturate (std::floor ((double) samplesPerBeat * position + sampleTolerance));
    const int64_t armTick = floorMod ((int64_t) tickOffset + ticksPerStep, ticksPerStep);

    for (int i = 0; i < numSamples; ++i)
    {
        const int64_t inStep = floorMod (startOffset + i, stepSamples);
        // The tick is that of the sample's own start, so a step fires on the first sample
        // of its tick (0, 6000, 12000 ... at 120 bpm, 48 kHz, 4 steps) and not one early.
        const int64_t tick = saturate (std::floor ((double) ticksPerBeat * position + tickTolerance));
        position += increment;

        if (tick != lastTick)
        {
            if (armTick == floorMod (tick, ticksPerStep))
                armed = true;
            lastTick = tick;
        }

        if (! armed)
            continue;

        const bool evenStep = floorMod (floorDiv (tick, ticksPerStep), 2) == 0;
        const bool fires = evenStep || groove <= 0.0
                           || (inStep >= grooveDelay && (double) inStep < latestFire);
        if (! fires)
            continue;

        armed = false;
        if (playing && passesChance() && triggers != nullptr)
            triggers[i] = 1.0f;
    }
}
