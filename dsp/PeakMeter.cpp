#include "dsp/PeakMeter.h"

#include <algorithm>
#include <cmath>

PeakMeter::PeakMeter()
{
    for (auto& p : peaks)
    {
        p.magnitudes.reset (new float[windowLength]());
    }
}

void PeakMeter::reset()
{
    for (auto& p : peaks)
    {
        std::fill (p.magnitudes.get(), p.magnitudes.get() + windowLength, 0.0f);
        p.groupPeaks.fill (0.0f);
        p.clock = 0;
    }
    levels[0] = levels[1] = -120.0f;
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
    constexpr int mask = windowLength - 1;
    static_assert ((windowLength & mask) == 0 && windowLength % groupLength == 0, "the window is a power of two");

    // Only the last window's worth of a long block can count.
    const int from = std::max (0, count - windowLength);
    p.clock += from;
    const int64_t start = p.clock;
    for (int i = from; i < count; ++i)
    {
        // Silence and NaN never raise the peak.
        const float a = std::fabs (samples[i]);
        magnitudes[(size_t) (p.clock++ & mask)] = a > 0.0f ? a : 0.0f;
    }

    for (int64_t g = start / groupLength; g <= (p.clock - 1) / groupLength; ++g)
    {
        const auto group = (size_t) (g & (numGroups - 1));
        const float* m = magnitudes + group * groupLength;
        float peak = 0.0f;
        for (int k = 0; k < groupLength; ++k)
            peak = std::max (peak, m[k]);
        p.groupPeaks[group] = peak;
    }

    float peak = 0.0f;
    for (float groupPeak : p.groupPeaks)
        peak = std::max (peak, groupPeak);
    auto level = 20.0f * std::log10 (std::max (peak, 0.000001f));

    if (displayScale)
        level = std::max (level + 100.0f, 0.0f);

    levels[channel] = level;
}
