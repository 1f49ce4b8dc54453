// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/BeatPhasor.h"

#include <algorithm>
#include <cmath>

BeatPhasor::BeatPhasor()
    : workBuffer (new float[(size_t) blockCapacity]())
{
}

void BeatPhasor::setBlockCapacity (int samples)
{
    const int previous = blockCapacity;
    PhasorBase::setBlockCapacity (samples);
    if (blockCapacity != previous)
        workBuffer.reset (new float[(size_t) blockCapacity]());
}

void BeatPhasor::process (float* phase, int count, int channel, const BeatPhasorParameters* parameters)
{
    using namespace DorvikDSP;

    if (count <= 0 || ! isChannelReady (channel))
        return;
    DK_ASSERT (count <= blockCapacity);
    count = std::min (count, blockCapacity);

    const auto len = (VectorLength) count;
    auto* w = workBuffer.get();
    const auto beatsPerCycle = rate * beatsPerBar;

    // A cycle of no length has no phase to give: hold the phase at 0 rather than
    // dividing by it.
    if (beatsPerCycle == 0.0f || ! std::isfinite (beatsPerCycle))
    {
        vectorZero (phase, len);
        applyOffsetAndShape (phase, count, channel, *parameters);
        return;
    }

    vectorSet (beatsPerCycle, w, len);

    if (parameters->followHost && playing)
    {
        const auto step = sampleRate > 0.0 ? (float) (beatsPerSecond / sampleRate) : 0.0f;
        auto* p = phaseBuffer.get();
        // Whole cycles are taken off in double first: a float position hours into a
        // song would jitter by more than a sample's worth of phase.
        const auto start = std::fmod (std::max (hostPosition, 0.0), (double) beatsPerCycle);
        vectorSlope (p, len, (float) start, step);
        vectorDivide (w, p, phase, len);
    }
    else
    {
        constantDivideByVector (w, (float) beatsPerSecond, w, len);
        runFrequencyBuffer (phase, count, channel, w, parameters->trigger);
    }

    applyOffsetAndShape (phase, count, channel, *parameters);
}
