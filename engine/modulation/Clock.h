// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "core/math/RandomSource.h"

#include <cstdint>

/** Writes a trigger per step: 1 at the sample where a step begins, 0 elsewhere.

    Free-running, steps come from a period in milliseconds, alternating long and short
    under groove (swing). Host-locked, steps follow the host's beat position on a tick
    grid, and odd steps are delayed by a positive groove. A chance test drops steps.

    The counter, half flag, last tick and armed flag persist across calls, so a host block
    cut into several calls yields the same triggers as one call. A steps-per-beat value
    of 0 or less ("off") yields no triggers, and a tempo of 0 or less is ignored (the last
    valid tempo stays), so nothing here ever divides by zero. */
class Clock : public ProcessBlock
{
public:
    Clock() = default;

    /** Fills numSamples trigger values. startSample is where this call begins inside the
        host block whose position was last given by setHostPosition. With no triggers to
        fill the clock still moves on as far, drawing for its steps as it would: a clock
        nobody listens to keeps its steps where they fall once someone does. */
    void process (float* triggers, int numSamples, int startSample);

    /** The samples from a call's first sample to the first step that begins after it,
        at most limit, for a call starting at startSample as process would be given it: a
        caller can end its piece there, so that every step begins a piece. Steps the chance
        test would drop count too. Changes nothing and draws nothing; exact as long as no
        setting changes before the call. restarting: the counter restarts at the call's
        first sample. The clock keeps its last answer: asked again from the same state
        and start within the samples it looked at (the kernel asks once to end the
        processor's piece and again as it renders that piece), it answers from it. */
    int samplesUntilNextStep (int limit, int startSample, bool restarting = false) const noexcept;

    /** True when a step survives the chance test (draws one random value). */
    bool passesChance() noexcept;

    /** The generator behind the chance test; the clock uses its own until given one. */
    void setRandomSource (RandomSource& source) noexcept { random = &source; }

    void setHostLocked (bool shouldBeLocked) noexcept { hostLocked = shouldBeLocked; }
    bool isHostLocked() const noexcept { return hostLocked; }

    /** Swing from -1 to +1. */
    void setGroove (double newGroove) noexcept { groove = newGroove; }
    double getGroove() const noexcept { return groove; }

    /** Percent of steps that fire. */
    void setChance (double percent) noexcept { chance = percent; }

    void setStepsPerBeat (double steps) noexcept { stepsPerBeat = steps; }
    double getStepsPerBeat() const noexcept { return stepsPerBeat; }

    /** Milliseconds per step when free-running. */
    void setPeriod (float milliseconds) noexcept { period = milliseconds; }
    float getPeriod() const noexcept { return period; }

    void setTickOffset (int ticks) noexcept { tickOffset = ticks; }

    /** Host tempo in bpm; values of 0 or less (or not finite) keep the last valid tempo. */
    void setTempo (double bpm) noexcept;
    double getTempo() const noexcept { return tempo; }

    /** Host position in quarter notes at the start of the current host block. */
    void setPosition (double quarterNotes) noexcept { position = quarterNotes == quarterNotes ? quarterNotes : 0.0; }

    void setPlaying (bool isPlaying) noexcept { playing = isPlaying; }
    bool isPlaying() const noexcept { return playing; }

    /** Makes the next tick count as new (used when the transport starts). */
    void forgetLastTick() noexcept { lastTick = -1; }

    /** Drops a host-locked step that is due but has not fired yet. */
    void disarm() noexcept { armed = false; }

    /** Starts a new free-running step: the next sample fires. */
    void restartCounter() noexcept { counter = 0; }

    static constexpr int ticksPerBeat = 96;

private:
    /** Everything a look-ahead's answer depends on. */
    struct LookAheadKey
    {
        double sampleRate, groove, stepsPerBeat, tempo, position;
        int64_t lastTick, counter;
        float period;
        int tickOffset, startSample;
        bool hostLocked, playing, armed, secondHalf;

        bool operator== (const LookAheadKey& o) const noexcept
        {
            return sampleRate == o.sampleRate && groove == o.groove && stepsPerBeat == o.stepsPerBeat && tempo == o.tempo
                   && position == o.position && lastTick == o.lastTick && counter == o.counter && period == o.period
                   && tickOffset == o.tickOffset && startSample == o.startSample && hostLocked == o.hostLocked
                   && playing == o.playing && armed == o.armed && secondHalf == o.secondHalf;
        }
    };

    /** The last look-ahead: from key, a step offset samples on (none when -1) among the
        first limit samples. */
    struct LookAhead
    {
        LookAheadKey key {};
        int limit = -1;
        int offset = -1;
    };

    LookAheadKey lookAheadKey (int startSample, bool restarting) const noexcept;
    int lookAhead (int limit, int startSample, bool restarting) const noexcept;

    void processFree (float* triggers, int numSamples);
    void processHostLocked (float* triggers, int numSamples, int startSample);

    bool hostLocked = true;
    double groove = 0.0;
    double chance = 100.0;
    double stepsPerBeat = 4.0;
    float period = 250.0f;
    int tickOffset = 0;
    double tempo = 120.0;
    double position = 0.0;
    bool playing = false;
    int64_t lastTick = -1;
    int64_t counter = 0;
    bool armed = false;
    bool secondHalf = false;

    RandomSource ownRandom;
    RandomSource* random = &ownRandom;
    mutable LookAhead lastLookAhead; // audio thread only, as every call here
};
