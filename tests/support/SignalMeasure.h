// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small measuring tools for the DSP tests: sine generation and amplitude by quadrature.

#include <algorithm>
#include <cmath>
#include <vector>

namespace SignalMeasure
{

constexpr double twoPi = 6.283185307179586;

inline std::vector<float> sine (double frequency, double sampleRate, int length, double amplitude = 1.0)
{
    std::vector<float> s ((size_t) length);
    for (int i = 0; i < length; ++i)
        s[(size_t) i] = (float) (amplitude * std::sin (twoPi * frequency * i / sampleRate));
    return s;
}

/** The amplitude of the frequency's component in s[start .. start + length), by
    correlation with a sine and a cosine; length should span whole periods. */
inline double amplitudeAt (const std::vector<float>& s, double frequency, double sampleRate, int start, int length)
{
    double re = 0.0, im = 0.0;
    for (int i = start; i < start + length; ++i)
    {
        const auto phase = twoPi * frequency * i / sampleRate;
        re += s[(size_t) i] * std::cos (phase);
        im += s[(size_t) i] * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / length;
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

/** Index of the largest absolute sample. */
inline int peakIndex (const std::vector<float>& s)
{
    int best = 0;
    for (int i = 1; i < (int) s.size(); ++i)
        if (std::abs (s[(size_t) i]) > std::abs (s[(size_t) best]))
            best = i;
    return best;
}

/** The largest sample difference over the peak of the reference, in dB (-300 for identical
    signals): how far a run strays, at its worst sample, from one it should match. */
inline double worstSampleDb (const std::vector<float>& a, const std::vector<float>& reference)
{
    double worst = 0.0, peak = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        worst = std::max (worst, std::abs ((double) a[i] - reference[i]));
        peak = std::max (peak, std::abs ((double) reference[i]));
    }
    return peak > 0.0 ? 20.0 * std::log10 (worst / peak + 1.0e-15) : (worst > 0.0 ? 0.0 : -300.0);
}

/** Runs a whole signal through a per-block callback in blocks of the given length. */
template <typename Fn>
void inBlocks (std::vector<float>& s, int blockLength, Fn&& processBlock)
{
    for (int start = 0; start < (int) s.size(); start += blockLength)
    {
        const auto n = std::min (blockLength, (int) s.size() - start);
        processBlock (s.data() + start, n, start);
    }
}

} // namespace SignalMeasure
