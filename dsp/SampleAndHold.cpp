// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/SampleAndHold.h"

#include "core/kernel/Precondition.h"

#include <algorithm>

SampleAndHold::SampleAndHold()
{
    prepare (channelCount, sampleRate);
}

void SampleAndHold::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
    const auto n = (size_t) std::max (numChannels, 0);
    held.resize (n, 0.0f);
    pending.resize (n, 0.0f);

    while (detectors.size() < n)
        detectors.push_back (std::make_unique<TriggerDetector> (TriggerDetector::risingCrossings));

    detectors.resize (n);
}

void SampleAndHold::reset()
{
    std::fill (held.begin(), held.end(), 0.0f);
    std::fill (pending.begin(), pending.end(), 0.0f);
    // A crossing between the last block before the reset and the first after it would
    // otherwise take a sample the reset meant to forget.
    for (auto& d : detectors)
        d->lastSample = 0.0f;
}

float SampleAndHold::getHeld (int channel) const noexcept
{
    return channel >= 0 && channel < (int) held.size() ? held[(size_t) channel] : 0.0f;
}

void SampleAndHold::process (const float* input, const float* trigger, float* output, int channel, int count)
{
    DK_ASSERT (channel >= 0 && channel < (int) held.size());
    processWith ([input] (int k) { return input[k]; }, trigger, output, channel, count);
}
