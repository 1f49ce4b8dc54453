// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/EnvelopeFollower.h"

#include "core/kernel/Precondition.h"
#include "core/math/Vector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

EnvelopeFollower::EnvelopeFollower() = default;

void EnvelopeFollower::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
    inputGain.prepare (numChannels, newSampleRate);
    // One envelope per channel, starting from silence; a negative channel count leaves none, so
    // process() then returns at once.
    envelopes.assign ((size_t) std::max (numChannels, 0), 0.0f);
}

void EnvelopeFollower::setBlockCapacity (int samples)
{
    inputGain.setBlockCapacity (samples);
    scratch.setCapacity (samples);
}

void EnvelopeFollower::reset()
{
    std::fill (envelopes.begin(), envelopes.end(), 0.0f);
}

float EnvelopeFollower::getEnvelope (int channel) const noexcept
{
    // A channel out of range reads as silence rather than failing.
    return channel >= 0 && channel < (int) envelopes.size() ? envelopes[(size_t) channel] : 0.0f;
}

// The step is the share of the gap closed per sample, so the slope reaches the level after ms: 10
// ms at 48000 Hz gives 1000 / 480000, a step of 1/480. Negative times count as 0.01 ms.
float EnvelopeFollower::stepForTime (float ms) const noexcept
{
    // A time of exactly 0 jumps; an unprepared or zero sample rate must not divide by 0.
    if (ms == 0.0f)
        return 1.0f;

    const auto samples = (double) std::max (ms, 0.01f) * sampleRate;
    return samples > 0.0 ? (float) (1000.0 / samples) : 1.0f;
}

void EnvelopeFollower::process (float* samples, int count, int channel, const EnvelopeFollowerParameters* parameters)
{
    DK_ASSERT (channel >= 0 && channel < (int) envelopes.size() && count <= maxBlockSize);
    if (count <= 0 || channel < 0 || channel >= (int) envelopes.size())
        return;
    const auto capacity = (int) scratch.capacity;
    if (count > capacity)
    {
        // Each piece shifts the buffered parameters by done so they line up with its samples; the
        // envelope carries over, with one slope per piece.
        for (int done = 0; done < count; done += capacity)
        {
            auto piece = *parameters;
            const auto from = [done] (ParameterValue& v) {
                if (v.useBuffer)
                    v.setBuffer (v.buffer + done);
            };
            from (piece.attackMs);
            from (piece.releaseMs);
            from (piece.amount);
            from (piece.inputGain.gainDb);
            process (samples + done, std::min (capacity, count - done), channel, &piece);
        }
        return;
    }

    using namespace DorvikDSP;
    const auto len = (VectorLength) count;
    const auto attack = parameters->attackMs.blockValue();
    const auto release = parameters->releaseMs.blockValue();

    auto* copy = scratch.data();
    // The input gain acts on a copy, so it shapes only the detected level; the block itself is
    // overwritten below.
    std::memcpy (copy, samples, sizeof (float) * (size_t) count);
    inputGain.process (copy, count, &parameters->inputGain);

    float peak = 0.0f;
    vectorMaxAbs (copy, len, &peak);

    // The envelope lives in the square-root domain; the squaring below brings the output back to
    // the peak's scale.
    const auto level = std::sqrt (peak);
    auto& e = envelopes[(size_t) channel];

    float slope, lower, upper;

    if (level >= e)
    {
        // Rising: the slope closes the gap at the attack step, and the upper bound is the level
        // itself, so the ramp never passes it.
        slope = (level - e) * stepForTime (attack);
        upper = std::min (level, maximumLevel);
        lower = minimumLevel;
    }
    else
    {
        slope = -(e - level) * stepForTime (release);
        lower = std::max (level, minimumLevel);
        upper = maximumLevel;
    }

    vectorSlope (samples, len, e, slope);
    clampToLevelInPlace (samples, len, lower, clampBelow);
    clampToLevelInPlace (samples, len, upper, clampAbove);

    // The next block starts one step past this block's last sample, held within the same bounds.
    e = std::min (std::max (samples[count - 1] + slope, lower), upper);

    vectorSquareInPlace (samples, len);

    // The amount scales the squared control, sample by sample where it is buffered.
    if (parameters->amount.useBuffer)
        vectorMultiply (samples, parameters->amount.buffer, samples, len);
    else
        vectorMultiplyConstant (samples, parameters->amount.value, samples, len);
}
