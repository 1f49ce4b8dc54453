#include "dsp/SampleAndHold.h"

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
}

float SampleAndHold::getHeld (int channel) const noexcept
{
    return channel >= 0 && channel < (int) held.size() ? held[(size_t) channel] : 0.0f;
}

void SampleAndHold::process (const float* input, const float* trigger, float* output, int channel, int count)
{
    if (count <= 0 || channel < 0 || channel >= (int) held.size())
        return;

    const auto c = (size_t) channel;
    int q = 0;

    // output may be the trigger itself: each crossing fills only the samples before it.
    detectors[c]->detect (trigger, count, [&] (uint64_t k64) {
        const auto k = (int) k64;
        std::fill (output + q, output + k, held[c]);
        held[c] = pending[c];
        pending[c] = input[k];
        q = k;
    });

    std::fill (output + q, output + count, held[c]);
}
