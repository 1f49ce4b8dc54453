#include "dsp/DoubleFilter.h"

#include "core/kernel/Precondition.h"
#include "core/math/MathHelpers.h"

#include <algorithm>
#include <cmath>

DoubleFilter::DoubleFilter()
    : lowPassCutoff (new float[maxBlockSize]())
    , highPassCutoff (new float[maxBlockSize]())
{
}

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
    auto* lp = lowPassCutoff.get();
    auto* hp = highPassCutoff.get();

    ParameterValue control;
    control.setBuffer (c);
    const int distinct = control.isConstantOver (count) ? 1 : count;
    for (int i = 0; i < distinct; ++i)
    {
        lp[i] = (0.8f * c[i] + 0.15f) * 254.0f;
        hp[i] = (0.8f * (c[i] - 0.5f) + 0.08f) * 254.0f;
    }

    // A constant control needs its two cutoffs converted once, not per sample.
    noteToCutoffHz (lp, distinct);
    noteToCutoffHz (hp, distinct);
    std::fill (lp + distinct, lp + count, lp[0]);
    std::fill (hp + distinct, hp + count, hp[0]);

    BiquadFilterParameters p;
    p.resonance.setConstant (-3.0f);
    p.gain.setConstant (0.0f);

    p.cutoff.setBuffer (hp);
    highPass.process (samples, count, channel, &p);

    p.cutoff.setBuffer (lp);
    lowPass.process (samples, count, channel, &p);
}
