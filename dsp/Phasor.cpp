// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/Phasor.h"

void Phasor::process (float* phase, int count, int channel, const PhasorParameters* parameters)
{
    if (count <= 0 || ! isChannelReady (channel))
        return;
    DK_ASSERT (count <= blockCapacity);
    count = std::min (count, blockCapacity);

    const auto& f = parameters->frequency;

    if (! f.useBuffer)
        runConstant (phase, count, channel, sampleRate > 0.0 ? (float) (f.value / sampleRate) : 0.0f);
    else
        runFrequencyBuffer (phase, count, channel, f.buffer, parameters->trigger);

    applyOffsetAndShape (phase, count, channel, *parameters);
}
