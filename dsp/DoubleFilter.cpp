// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/DoubleFilter.h"

#include "core/math/MathHelpers.h"

#include <algorithm>
#include <cmath>

DoubleFilter::DoubleFilter() = default;

void DoubleFilter::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
    highPass.prepare (numChannels, newSampleRate);
    lowPass.prepare (numChannels, newSampleRate);
    cutoffsKnown = false; // they depend on the rate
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

void DoubleFilter::settingsFor (float control, BiquadFilterParameters& high, BiquadFilterParameters& low) noexcept
{
    // With a constant resonance the sections are designed once per call, from the
    // first sample's cutoffs: only those two need converting, however the control moves,
    // and only when the control has moved since the last call.
    if (! cutoffsKnown || control != lastControl)
    {
        float cutoffs[2] = { (0.8f * (control - 0.5f) + 0.08f) * 254.0f, (0.8f * control + 0.15f) * 254.0f };
        noteToCutoffHz (cutoffs, 2);
        lastCutoffs[0] = cutoffs[0];
        lastCutoffs[1] = cutoffs[1];
        lastControl = control;
        cutoffsKnown = true;
    }

    high.resonance.setConstant (-3.0f);
    high.gain.setConstant (0.0f);
    low = high;
    high.cutoff.setConstant (lastCutoffs[0]);
    low.cutoff.setConstant (lastCutoffs[1]);
}

void DoubleFilter::process (float* samples, int count, int channel, const DoubleFilterParameters* parameters)
{
    if (count <= 0 || parameters == nullptr || parameters->control == nullptr)
        return;

    BiquadFilterParameters high, low;
    settingsFor (parameters->control[0], high, low);
    BiquadFilter::processInSeries (highPass, high, lowPass, low, samples, count, channel);
}

void DoubleFilter::processStereo (float* left, float* right, int count, const DoubleFilterParameters* parameters)
{
    if (count <= 0 || parameters == nullptr || parameters->control == nullptr)
        return;

    BiquadFilterParameters high, low;
    settingsFor (parameters->control[0], high, low);
    BiquadFilter::processInSeries (highPass, high, lowPass, low, left, right, count);
}
