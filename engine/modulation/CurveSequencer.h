// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/math/RandomSource.h"
#include "engine/modulation/Sequencer.h"

#include <array>
#include <cstdint>

/** The motion sequencer: sixteen steps, each a value (0..1) and a curve that shapes the
    way from that value to the next step's, rendered per sample.

    Curves: 0 hold, 1 ramp to the next value, 2 ramp to 1, 3 ramp from 1, 4 smooth (half
    sine) ramp to the next value, others ramp to 0. Every step change glides from the
    previous output over the smoothing length (1 ms once prepared), so even held steps
    never click. Steps advance by time (free-running), by the host's beat grid
    (host-locked) or on triggers. */
class CurveSequencer : public Sequencer
{
public:
    struct Step
    {
        float value = 0.0f;
        int curve = 1;
    };

    CurveSequencer() = default;

    void prepare (int numChannels, double newSampleRate) override;
    void restart() override;

    /** Writes numSamples outputs. level scales both ends of every curve (may be null
        for 1); amount scales the per-step random offsets (may be null for 0). */
    void render (const float* triggers, const float* level, const float* amount, float* out, int numSamples);

    /** Takes the current step and its successor into the working fields. */
    void loadStep();

    void setStepValue (int step, float value) noexcept;
    void setStepCurve (int step, int curve) noexcept;
    const Step& getStep (int step) const noexcept { return steps[(size_t) step]; }

    /** One counter shared by several sequencers (the voices advance one common step). */
    void setSharedStepCounter (int* counter) noexcept { sharedStepCounter = counter; }

    void setRandomSource (RandomSource& source) noexcept { random = &source; }

    float getLastOutput() const noexcept { return lastOutput; }
    double getPhase() const noexcept { return phase; }
    bool isRunning() const noexcept { return running; }
    int getSmoothingLength() const noexcept { return smoothingLength; }

    bool bipolar = false;
    bool freeRunning = false;
    bool loop = true;
    bool advanceOnAnyTrigger = true;
    bool useSharedCounter = true;

private:
    float curveValue (int i, const float* level, const float* amount) const noexcept;

    std::array<Step, maxSteps> steps {};
    int smoothingLength = 0;
    int* sharedStepCounter = nullptr;
    float nextValue = 0.0f;
    int nextCurve = 1;
    float currentValue = 0.0f;
    int currentCurve = 1;
    float lastOutput = 1.0f;
    float smoothingStart = 1.0f;
    double phase = 0.0;
    int64_t stepNumber = 0;
    float currentRandom = 0.0f;
    float nextRandom = 0.0f;
    int samplesSinceStepStart = 0;
    double timeInStep = 0.0;
    bool running = true;
    uint64_t stepsPlayed = 0;

    RandomSource ownRandom;
    RandomSource* random = &ownRandom;
};
