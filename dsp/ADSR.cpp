// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/ADSR.h"

#include "core/math/MathHelpers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace DorvikDSP
{

ADSR::ADSR() = default;

void ADSR::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
    level = 0.0f;
}

void ADSR::reset()
{
    level = 0.0f;
    stage = release;
    gateWasOn = false;
}

float ADSR::constantStep (float ms) const noexcept
{
    if (ms == 0.0f)
        return 1.0f;

    const auto samples = (double) std::max (ms, 0.01f) * sampleRate;
    return samples > 0.0 ? (float) (1000.0 / samples) : 1.0f;
}

ADSR::Steps ADSR::stepsOf (const ParameterValue& time, int count) const noexcept
{
    Steps steps;

    // Three cases: a plain value gives one step for the block; a buffer that does not change over
    // the block gives one step from its first sample; only a moving buffer is converted sample by
    // sample in Steps::at.
    if (! time.useBuffer)
        steps.constant = constantStep (time.value);
    else if (! (sampleRate > 0.0)) // an unprepared zero rate would turn every step infinite
        steps.constant = 1.0f;
    else if (time.isConstantOver (count))
        steps.constant = DorvikDSP::msToStep (time.buffer[0], (float) sampleRate); // a settled time: one step
    else
        steps.times = time.buffer;

    steps.rate = (float) sampleRate;
    return steps;
}

bool ADSR::isHeldAtSustain (int count, const float* gate, const float* velocity, const float* trigger,
                            const ADSRParameters& p) const noexcept
{
    // A held note resting exactly on its sustain level moves nothing: every sample of
    // the block would give level again.
    if (stage != decaySustain || ! gateWasOn || gate == nullptr || velocity == nullptr || ! (level >= 0.0f && level <= 1.0f))
        return false;
    // With triggerStarts, any nonzero trigger sample restarts the note, so the block cannot be
    // filled as held.
    if (triggerStarts && trigger != nullptr && ! std::all_of (trigger, trigger + count, [] (float t) { return t == 0.0f; }))
        return false;
    const float v = velocity[0];
    const float sustain = p.sustain.blockValue();
    // Exact equality: the shortcut only applies once the decay has actually clamped onto sustain ×
    // velocity.
    if (sustain * v != level)
        return false;

    // Same bits is same value here (level's check already refused NaN): one branch-free
    // pass over the block.
    const auto bitsOf = [] (float x) noexcept {
        uint32_t b;
        std::memcpy (&b, &x, sizeof (b));
        return b;
    };
    const uint32_t one = bitsOf (1.0f), velocityBits = bitsOf (v), sustainBits = bitsOf (sustain);
    // gate[0] is always checked; the full scan of gate and velocity runs only when the caller has
    // not promised they hold over this block.
    uint32_t differ = bitsOf (gate[0]) ^ one;
    if (inputsHeldOver < count)
        for (int i = 0; i < count; ++i)
            differ |= (bitsOf (gate[i]) ^ one) | (bitsOf (velocity[i]) ^ velocityBits);
    if (p.sustain.useBuffer)
        for (int i = 0; i < count; ++i)
            differ |= bitsOf (p.sustain.buffer[i]) ^ sustainBits;
    return differ == 0;
}

void ADSR::process (float* output, int count, const float* gate, const float* velocity, const float* trigger,
                    const ADSRParameters* parameters)
{
    if (count <= 0)
        return;

    const auto& p = *parameters;

    // The attack time is latched only while no note is sounding, so changing it mid-note does not
    // bend a running attack unless the per-sample buffer is used.
    if (stage == release || stage == forcedFade)
        latchedAttack = p.attackMs.blockValue();

    if (isHeldAtSustain (count, gate, velocity, trigger, p))
    {
        // Squared here by hand because this early return skips the vectorSquareInPlace at the end.
        std::fill (output, output + count, squareOutput ? level * level : level);
        return;
    }

    // Steps are worked out per sample where they are needed (or once, for a settled
    // time): an envelope in every MIDI voice kept three block buffers of them.
    ParameterValue attackTime;
    attackTime.setConstant (latchedAttack);
    if (attackPerSample && p.attackMs.useBuffer)
        attackTime = p.attackMs;

    const auto attackSteps = stepsOf (attackTime, count);
    const auto decaySteps = stepsOf (p.decayMs, count);
    const auto releaseSteps = stepsOf (p.releaseMs, count);

    for (int i = 0; i < count; ++i)
    {
        const auto g = gate != nullptr ? gate[i] : 0.0f;
        const auto v = velocity != nullptr ? velocity[i] : 0.0f;
        const auto t = trigger != nullptr ? trigger[i] : 0.0f;

        float d = 0.0f, lower = 0.0f, upper = 1.0f;

        auto releasing = [&] {
            // The step is scaled by releaseStart, so the release always takes the release time
            // whatever level it starts from. For example, 0.8 with 100 ms at 48000 Hz falls by 0.8
            // / 4800 per sample.
            if (level != 0.0f)
                d = -releaseStart * releaseSteps.at (i);
        };

        auto fading = [&] {
            // A fall of v / 128 per sample takes about 128 samples from a level of v; lower stays
            // 0, so it stops there. Only damping then moves on to attack; forcedFade stays at 0.
            d = v * -0.0078125f;

            if (stage == damping && level == 0.0f)
                stage = attack;
        };

        auto attackOrDecay = [&] {
            // Reaching the velocity amplitude hands attack over to decay.
            if (level == v)
                stage = decaySustain;

            if (stage == decaySustain)
            {
                const auto s = p.sustain.sampleValue (i) * v;

                if (level > s)
                {
                    // The step is proportional to the distance left, so the approach is
                    // exponential; lower = s keeps the clamp from overshooting sustain.
                    d = -(level - s) * decaySteps.at (i);
                    lower = s;
                }
                else if (level < s)
                {
                    d = (s - level) * decaySteps.at (i);
                    upper = s;
                }
            }
            else if (v > level)
            {
                // A constant step of v × step reaches v in the attack time; upper = v clamps the
                // last step.
                d = v * attackSteps.at (i);
                upper = v;
            }
        };

        // A falling gate starts the release from the current level; forcedFade ignores the gate.
        if (g == 0.0f && gateWasOn && stage != forcedFade)
        {
            releaseStart = level;
            stage = release;
            releasing();
        }
        else if ((g == 1.0f && ! gateWasOn) || (t != 0.0f && triggerStarts))
        {
            // A new note needs the gate to be exactly 1 after being off, while any nonzero gate
            // counts as on in gateWasOn.
            if (skipDamping)
            {
                stage = attack;
                attackOrDecay();
            }
            else
            {
                stage = damping;
                fading();
            }
        }
        else if (stage == damping || stage == forcedFade)
            fading();
        else if (stage == release)
            releasing();
        else
            attackOrDecay();

        // A finished release writes 0 and leaves level untouched.
        if (stage == release && level == 0.0f)
        {
            output[i] = 0.0f;
        }
        else
        {
            // The level before this sample's step is written, so each block starts with the level
            // the previous block ended on.
            output[i] = level;
            level = std::max (std::min (level + d, upper), lower);
        }

        gateWasOn = g != 0.0f;
    }

    if (squareOutput)
        DorvikDSP::vectorSquareInPlace (output, (DorvikDSP::VectorLength) count);
}

} // namespace DorvikDSP
