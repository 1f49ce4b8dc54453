#include "dsp/PeakMeter.h"

#include "dsp/Vector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

PeakMeter::PeakMeter()
{
    for (auto& h : history)
        h.reset (new float[maxBlockSize]());
}

float PeakMeter::getLevel (int channel) const noexcept
{
    return channel == 0 || channel == 1 ? levels[channel] : -120.0f;
}

void PeakMeter::process (float* samples, int count, int channel, const ProcessBlockParameters*)
{
    if (count <= 0 || (channel != 0 && channel != 1))
        return;

    auto* h = history[channel].get();

    for (int start = 0; start < count; start += windowLength)
    {
        const auto n = std::min (windowLength, count - start);

        // Newest samples at the front, oldest fall off the end of the window.
        std::memmove (h + n, h, sizeof (float) * (size_t) (windowLength - n));
        std::reverse_copy (samples + start, samples + start + n, h);

        float peak = 0.0f;
        DorvikDSP::vectorMaxAbs (h, (DorvikDSP::VectorLength) windowLength, &peak);

        auto level = 20.0f * std::log10 (std::max (peak, 0.000001f));

        if (displayScale)
            level = std::max (level + 100.0f, 0.0f);

        levels[channel] = level;
    }
}
