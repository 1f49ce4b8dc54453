#include "dsp/DoubleFilter.h"

#include "core/kernel/Precondition.h"
#include "core/math/MathHelpers.h"

#include <algorithm>
#include <cmath>

DoubleFilter::DoubleFilter() = default;

void DoubleFilter::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
    highPass.prepare (numChannels, newSampleRate);
    lowPass.prepare (numChannels, newSampleRate);
}

void DoubleFilter::reset()
{
    highPass.reset();
    lowPass.reset();
}

void DoubleFilter::noteToCutoffHz (float* buffer, int count) const noexcept
{
    using namespace DorvikDSP;

    if (count <= 0)
        return;

    const auto len = (VectorLength) count;
    mtofBuffer (buffer, len);
    clampToLevelInPlace (buffer, len, 20.0f, clampBelow);
    clampToLevelInPlace (buffer, len, (float) (sampleRate / 2.1), clampAbove);
}

void DoubleFilter::process (float* samples, int count, int channel, const DoubleFilterParameters* parameters)
{
    // The two cutoff buffers hold one block.
    DK_ASSERT (count <= maxBlockSize);
    if (count <= 0 || parameters == nullptr || parameters->control == nullptr)
        return;

    const auto* c = parameters->control;
    float lp[1], hp[1];

    // With a constant resonance the sections are designed once per call, from the
    // first sample's cutoffs: only those two need converting, however the control moves.
    lp[0] = (0.8f * c[0] + 0.15f) * 254.0f;
    hp[0] = (0.8f * (c[0] - 0.5f) + 0.08f) * 254.0f;
    noteToCutoffHz (lp, 1);
    noteToCutoffHz (hp, 1);

    BiquadFilterParameters high, low;
    high.resonance.setConstant (-3.0f);
    high.gain.setConstant (0.0f);
    low = high;
    high.cutoff.setConstant (hp[0]);
    low.cutoff.setConstant (lp[0]);
    BiquadFilter::processInSeries (highPass, high, lowPass, low, samples, count, channel);
}
