// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"

#include <memory>

namespace DorvikDSP
{

/** Attack, decay and release in ms; sustain as a fraction of the velocity amplitude. */
struct ADSRParameters
{
    ParameterValue attackMs;
    ParameterValue decayMs;
    ParameterValue sustain;
    ParameterValue releaseMs;
};

/** The amplitude envelope of a MIDI voice, driven per sample by gate, velocity and
    trigger signals.

    The attack is a straight line to the velocity amplitude, the decay approaches the
    sustain level exponentially, the release is a straight line to 0. A new note first
    damps a sounding envelope to 0 (v / 128 per sample) unless skipDamping is set; the
    owner forces the same fall, with no way back, by setting stage to forcedFade. */
class ADSR : public ProcessBlock
{
public:
    enum Stage
    {
        attack = 0,
        decaySustain = 1,
        release = 2,
        damping = 3,
        forcedFade = 4
    };

    ADSR();

    void prepare (int numChannels, double newSampleRate) override;
    void reset() override;

    /** Writes count envelope samples. A missing trigger buffer counts as no trigger. */
    void process (float* output, int count, const float* gate, const float* velocity, const float* trigger,
                  const ADSRParameters* parameters);

    float getLevel() const noexcept { return level; }

    bool squareOutput = true;
    bool skipDamping = false;
    bool triggerStarts = false;
    bool attackPerSample = true;
    /** Samples from the start of the next blocks over which the caller knows the gate and
        the velocity hold their first values (0: nothing known): a note resting on its
        sustain then needs no look at them sample by sample. */
    int inputsHeldOver = 0;

    int stage = release;

private:
    float constantStep (float ms) const noexcept;
    /** The per-sample steps of a time in milliseconds over one block. */
    struct Steps
    {
        const float* times = nullptr; // per-sample times, or null for the constant
        float constant = 1.0f;
        float rate = 44100.0f;

        float at (int i) const noexcept { return times != nullptr ? DorvikDSP::msToStep (times[i], rate) : constant; }
    };

    Steps stepsOf (const ParameterValue& time, int count) const noexcept;
    bool isHeldAtSustain (int count, const float* gate, const float* velocity, const float* trigger,
                          const ADSRParameters& p) const noexcept;

    float latchedAttack = 0.0f;
    float level = 0.0f;
    bool gateWasOn = false;
    float releaseStart = 0.0f;
};

} // namespace DorvikDSP
