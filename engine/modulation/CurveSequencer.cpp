// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/modulation/CurveSequencer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

float halfSine (double t) noexcept
{
    return (float) (std::sin (t * pi - pi / 2.0) * 0.5 + 0.5);
}

// Floor modulo, so a negative step wraps forward: step -1 with length 8 gives -1 % 8 = -1, then 7.
// Length must be above zero.
int wrapStep (int64_t step, int length) noexcept
{
    const auto wrapped = step % length;
    return (int) (wrapped < 0 ? wrapped + length : wrapped);
}
} // namespace

void CurveSequencer::prepare (int numChannels, double newSampleRate)
{
    Sequencer::prepare (numChannels, newSampleRate);
    // One millisecond of samples for the crossfade at each step start, truncated: 48 at 48 kHz.
    smoothingLength = (int) (newSampleRate * 0.001);
}

void CurveSequencer::restart()
{
    Sequencer::restart();
    stepsPlayed = 0;
    timeInStep = 0.0;
    samplesSinceStepStart = 0;
    smoothingStart = 0.0f;
}

void CurveSequencer::setStepValue (int step, float value) noexcept
{
    if (step >= 0 && step < maxSteps)
        steps[(size_t) step].value = value;
}

void CurveSequencer::setStepCurve (int step, int curve) noexcept
{
    if (step >= 0 && step < maxSteps)
        steps[(size_t) step].curve = curve;
}

// Latches the current and following step for curveValue and starts the crossfade from the last
// output. It hands the offset drawn at the previous load to this step, so the step begins where
// the ramp into it was aimed.
void CurveSequencer::loadStep()
{
    if (currentStep < 0)
        currentStep = 0;
    // A shorter length may leave the current step beyond it; it still plays, then wraps.
    currentStep = std::min (currentStep, maxSteps - 1);

    const auto& next = steps[(size_t) (currentStep + 1 < length ? currentStep + 1 : 0)];
    nextValue = next.value;
    nextCurve = next.curve;
    currentValue = steps[(size_t) currentStep].value;
    currentCurve = steps[(size_t) currentStep].curve;
    smoothingStart = lastOutput;
    currentRandom = nextRandom;
    samplesSinceStepStart = 0;
    // A draw from 0 to maxValue becomes an offset from -0.5 to +0.5, later scaled by the amount
    // input.
    nextRandom = (float) (((double) random->next() / (double) RandomSource::maxValue - 0.5) * 2.0 * 0.5);
}

// Curve 0 holds the value, 1 ramps linearly to the next step, 4 does so along halfSine, 2 rises to
// 1, 3 falls from 1 and any other falls to 0. For example, value 0.2, next 0.8, curve 1 and phase
// 0.25 give 0.2 × 0.75 + 0.8 × 0.25 = 0.35.
float CurveSequencer::curveValue (int i, const float* level, const float* amount) const noexcept
{
    const float spread = amount != nullptr ? amount[i] : 0.0f;
    const float a = currentValue + currentRandom * spread;
    float from = a, to = a;
    auto t = (float) phase;

    switch (currentCurve)
    {
        case 0:
            break;
        case 1:
        case 4:
            // A following curve 3 starts at 1, so the ramp aims there and meets no jump.
            to = nextCurve == 3 ? 1.0f : nextValue + nextRandom * spread;
            if (currentCurve == 4)
                t = halfSine (phase);
            break;
        case 2:
            to = 1.0f;
            break;
        case 3:
            from = 1.0f;
            break;
        default:
            to = 0.0f;
            break;
    }

    const float scale = level != nullptr ? level[i] : 1.0f;
    // Both ends are clamped to 0..1 before level scales them.
    from = std::clamp (from, 0.0f, 1.0f) * scale;
    to = std::clamp (to, 0.0f, 1.0f) * scale;
    return (1.0f - t) * from + t * to;
}

void CurveSequencer::render (const float* triggers, const float* level, const float* amount, float* out, int numSamples)
{
    const double increment = tempo / 60.0 / sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        if (! hostLocked || transportRunning)
            position += increment;
        if (freeRunning || running)
            timeInStep += increment;

        if (freeRunning)
        {
            if (currentStep == startStep)
                loadStep();
        }
        else if (triggers != nullptr && triggers[i] > 0.0f)
        {
            // One load per trigger: each load draws the next step's random offset, so a
            // second one would make the step start somewhere its ramp did not lead.
            if (hostLocked)
            {
                // Taken from the beat position: 2.3 quarter notes at 4 steps per beat gives step
                // 9, wrapped to 1 with length 8.
                stepNumber = (int64_t) std::floor (position * stepsPerBeat);
                currentStep = wrapStep (stepNumber, length);
            }
            else if (advanceOnAnyTrigger || currentStep == startStep)
            {
                ++triggerCount;
                timeInStep = 0.0;
                // Only every triggerDivider-th counted trigger advances the step, while loadStep
                // below still runs for each one.
                if (triggerCount >= triggerDivider)
                {
                    triggerCount = 0;
                    running = true;
                    if (useSharedCounter && sharedStepCounter != nullptr)
                    {
                        *sharedStepCounter = wrapStep ((int64_t) *sharedStepCounter + 1, length);
                        currentStep = *sharedStepCounter;
                    }
                    else
                    {
                        currentStep = wrapStep ((int64_t) currentStep + 1, length);
                    }
                }
            }
            loadStep();
        }

        if (hostLocked)
        {
            // The part of the step already played: step 9 at position 2.3 and 4 steps per beat
            // gives 9.2 - 9 = 0.2.
            phase = std::clamp (position * stepsPerBeat - (double) stepNumber, 0.0, 1.0);
        }
        else
        {
            const double f = timeInStep * stepsPerBeat;
            if (f <= 1.0)
            {
                phase = f;
            }
            else if (! loop && stepsPlayed >= 1 && currentStep + 1 >= length)
            {
                // When not looping and past the last step, the sequence stops and takes back this
                // sample's time, while phase keeps its last value.
                running = false;
                timeInStep -= increment;
                stepsPlayed = 1;
                loadStep();
            }
            else
            {
                // Carries the overshoot into the next step: f = 1.02 starts it at phase 0.02.
                phase = f - 1.0;
                timeInStep = stepsPerBeat > 0.0 ? (f - 1.0) / stepsPerBeat : 0.0;
                currentStep = wrapStep ((int64_t) currentStep + 1, length);
                ++stepsPlayed;
                loadStep();
            }
        }

        float y = curveValue (i, level, amount);
        // For smoothingLength samples after a load, the output fades from the last output along
        // halfSine, so a step change does not jump; halfway, each weighs 0.5.
        if (samplesSinceStepStart < smoothingLength)
        {
            const float a = halfSine ((double) samplesSinceStepStart / (double) smoothingLength);
            y = (1.0f - a) * smoothingStart + a * y;
        }

        lastOutput = y;
        out[i] = y;
        ++samplesSinceStepStart;
    }

    // Maps 0..1 to -1..1 after the loop, so lastOutput and the smoothing stay unipolar.
    if (bipolar)
        for (int i = 0; i < numSamples; ++i)
            out[i] = out[i] * 2.0f - 1.0f;
}
