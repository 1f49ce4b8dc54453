#include "dsp/PeakMeter.h"

#include <algorithm>
#include <cmath>

PeakMeter::PeakMeter()
{
    for (auto& p : peaks)
    {
        p.magnitudes.reset (new float[windowLength]());
        p.stamps.reset (new int64_t[windowLength]());
    }
}

float PeakMeter::getLevel (int channel) const noexcept
{
    return channel == 0 || channel == 1 ? levels[channel] : -120.0f;
}

void PeakMeter::process (float* samples, int count, int channel, const ProcessBlockParameters*)
{
    if (count <= 0 || (channel != 0 && channel != 1))
        return;

    auto& p = peaks[channel];
    auto* magnitudes = p.magnitudes.get();
    auto* stamps = p.stamps.get();
    constexpr int mask = windowLength - 1;
    static_assert ((windowLength & mask) == 0, "the window is a power of two");

    for (int i = 0; i < count; ++i)
    {
        // What left the window goes first; silence and NaN never raise the peak.
        while (p.size > 0 && stamps[p.front] <= p.clock - windowLength)
        {
            p.front = (p.front + 1) & mask;
            --p.size;
        }
        const float a = std::fabs (samples[i]);
        if (a > 0.0f)
        {
            while (p.size > 0 && magnitudes[(p.front + p.size - 1) & mask] <= a)
                --p.size;
            const int slot = (p.front + p.size) & mask;
            magnitudes[slot] = a;
            stamps[slot] = p.clock;
            ++p.size;
        }
        ++p.clock;
    }
    while (p.size > 0 && stamps[p.front] <= p.clock - 1 - windowLength)
    {
        p.front = (p.front + 1) & mask;
        --p.size;
    }

    const float peak = p.size > 0 ? magnitudes[p.front] : 0.0f;
    auto level = 20.0f * std::log10 (std::max (peak, 0.000001f));

    if (displayScale)
        level = std::max (level + 100.0f, 0.0f);

    levels[channel] = level;
}
