// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/PeakMeter.h"

#include "core/math/Vector.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define DK_PEAK_METER_SSE 1
#endif

namespace
{
/** The loudest magnitude of count samples (a multiple of 8), copying them to copyTo
    on the way when it is given; silence and NaN count as nothing. */
inline float peakOf (const float* s, int count, float* copyTo = nullptr) noexcept
{
#if DK_PEAK_METER_SSE
    // maxps hands back its second operand when the first is NaN: a NaN sample leaves the
    // running peak as it was.
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
    for (int i = 0; i < count; i += 8)
    {
        const __m128 x = _mm_loadu_ps (s + i);
        const __m128 y = _mm_loadu_ps (s + i + 4);
        if (copyTo != nullptr)
        {
            _mm_storeu_ps (copyTo + i, x);
            _mm_storeu_ps (copyTo + i + 4, y);
        }
        a = _mm_max_ps (_mm_and_ps (x, magnitude), a);
        b = _mm_max_ps (_mm_and_ps (y, magnitude), b);
    }
    a = _mm_max_ps (a, b);
    a = _mm_max_ps (a, _mm_movehl_ps (a, a));
    a = _mm_max_ss (a, _mm_shuffle_ps (a, a, 1));
    return _mm_cvtss_f32 (a);
#else
    if (copyTo != nullptr)
        std::copy (s, s + count, copyTo);
    float peak = 0.0f;
    DorvikDSP::vectorMaxAbs (s, (DorvikDSP::VectorLength) count, &peak);
    return peak;
#endif
}
} // namespace

PeakMeter::PeakMeter()
{
    for (auto& p : peaks)
        p.samples.reset (new float[windowLength]());
}

void PeakMeter::reset()
{
    for (auto& p : peaks)
    {
        std::fill (p.samples.get(), p.samples.get() + windowLength, 0.0f);
        p.groupPeaks.fill (0.0f);
        p.clock = 0;
        p.peak = -1.0f;
    }
    levels[0] = levels[1] = -120.0f;
}

void PeakMeter::processSilence (int count, int channel) noexcept
{
    if (count <= 0 || (channel != 0 && channel != 1))
        return;

    // Every sample of a silent window counts as nothing, as the new ones do: writing
    // them would change no peak.
    auto& p = peaks[channel];
    if (p.peak == 0.0f && p.scaled == displayScale)
    {
        p.clock += count;
        return;
    }

    constexpr int mask = windowLength - 1;
    const int silent = std::min (count, windowLength);
    p.clock += count - silent;
    for (int i = 0; i < silent;)
    {
        const int at = (int) (p.clock & mask);
        const int group = at / groupLength;
        const int take = std::min (silent - i, (group + 1) * groupLength - at);
        std::fill (p.samples.get() + at, p.samples.get() + at + take, 0.0f);
        p.groupPeaks[(size_t) group] = take == groupLength ? 0.0f : peakOf (p.samples.get() + group * groupLength, groupLength);
        p.clock += take;
        i += take;
    }
    updateLevel (channel, peakOf (p.groupPeaks.data(), numGroups));
}

void PeakMeter::process (float* samples, int count, int channel, const ProcessBlockParameters*)
{
    if (count <= 0 || (channel != 0 && channel != 1))
        return;

    auto& p = peaks[channel];
    float* ring = p.samples.get();
    constexpr int mask = windowLength - 1;
    static_assert ((windowLength & mask) == 0 && windowLength % groupLength == 0, "the window is a power of two");

    // Only the last window's worth of a long block can count.
    int i = std::max (0, count - windowLength);
    p.clock += i;
    while (i < count)
    {
        const int at = (int) (p.clock & mask);
        const int group = at / groupLength;
        float* slots = ring + group * groupLength;
        const int take = std::min (count - i, (group + 1) * groupLength - at);
        if (take == groupLength)
        {
            p.groupPeaks[(size_t) group] = peakOf (samples + i, groupLength, slots);
        }
        else
        {
            std::copy (samples + i, samples + i + take, ring + at);
            p.groupPeaks[(size_t) group] = peakOf (slots, groupLength);
        }
        p.clock += take;
        i += take;
    }

    updateLevel (channel, peakOf (p.groupPeaks.data(), numGroups));
}

void PeakMeter::updateLevel (int channel, float peak) noexcept
{
    auto& p = peaks[channel];
    if (peak == p.peak && displayScale == p.scaled)
        return;
    p.peak = peak;
    p.scaled = displayScale;

    auto level = 20.0f * std::log10 (std::max (peak, 0.000001f));
    if (displayScale)
        level = std::max (level + 100.0f, 0.0f);
    levels[channel] = level;
}
