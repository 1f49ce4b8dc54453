// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Generated test signals: sines, harmonic voice-like tones with vibrato, noise.

#include <cmath>
#include <random>
#include <vector>

namespace dktest
{
constexpr double twoPi = 6.283185307179586;

inline std::vector<float> sine (double frequency, double sampleRate, size_t length, float amplitude = 0.5f)
{
    std::vector<float> out (length);
    for (size_t i = 0; i < length; ++i)
        out[i] = amplitude * (float) std::sin (twoPi * frequency * (double) i / sampleRate);
    return out;
}

/** Harmonics firstHarmonic..lastHarmonic of f0 with 1/k amplitudes. */
inline std::vector<float> harmonics (double f0, int firstHarmonic, int lastHarmonic, double sampleRate, size_t length,
                                     float amplitude = 0.3f)
{
    std::vector<float> out (length, 0.0f);
    for (int k = firstHarmonic; k <= lastHarmonic; ++k)
        for (size_t i = 0; i < length; ++i)
            out[i] += amplitude / (float) k * (float) std::sin (twoPi * f0 * k * (double) i / sampleRate + 0.3 * k);
    return out;
}

/** A sung-vowel-like tone: harmonics up to 5 kHz under two formant humps, with
    vibrato of depthCents at rateHz. The instantaneous f0 of sample i is
    f0 * 2^(depthCents / 1200 * sin (2 pi rateHz i / sampleRate)). */
inline std::vector<float> voiceLike (double f0, double sampleRate, size_t length, double depthCents = 0.0, double rateHz = 5.5,
                                     float amplitude = 0.4f)
{
    std::vector<float> out (length, 0.0f);
    // One harmonic per multiple of f0 below 5 kHz, or below 0.45 of the sample rate if that is
    // lower, and never fewer than one. For example, f0 = 220 Hz at 48 kHz gives 5000 / 220,
    // truncated to 22.
    const int numHarmonics = std::max (1, (int) (std::min (5000.0, 0.45 * sampleRate) / f0));
    std::vector<double> weights ((size_t) numHarmonics + 1, 0.0);
    double norm = 0.0;
    for (int k = 1; k <= numHarmonics; ++k)
    {
        const double f = f0 * k;
        const double formants = 1.0 / (1.0 + std::pow ((f - 700.0) / 300.0, 2.0)) + 0.5 / (1.0 + std::pow ((f - 1200.0) / 400.0, 2.0));
        // A floor of 0.3 keeps harmonics away from both humps audible. Dividing by sqrt(k) tilts
        // the spectrum down.
        weights[(size_t) k] = (0.3 + formants) / std::sqrt ((double) k);
        norm += weights[(size_t) k];
    }
    double phase = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        // Vibrato is applied to the running phase rather than to sample time, so the pitch glides
        // without phase jumps.
        const double cents = depthCents * std::sin (twoPi * rateHz * (double) i / sampleRate);
        const double f = f0 * std::pow (2.0, cents / 1200.0);
        double s = 0.0;
        // Harmonics that would pass 0.48 of the sample rate at the vibrato's peak are skipped for
        // that sample.
        for (int k = 1; k <= numHarmonics; ++k)
            if (f * k < 0.48 * sampleRate)
                s += weights[(size_t) k] * std::sin (k * phase + 0.7 * k);
        // Dividing by the sum of weights bounds each sample to plus or minus amplitude.
        out[i] = (float) (amplitude * s / norm);
        phase += twoPi * f / sampleRate;
        // Subtracting 1000 whole turns keeps the phase small. Every harmonic index k is an
        // integer, so sin(k * phase + 0.7k) is unchanged.
        if (phase > twoPi * 1000.0)
            phase -= twoPi * 1000.0;
    }
    return out;
}

// Gives the same instantaneous f0 as voiceLike uses at sample i, for the same depth and rate.
inline double vibratoFrequency (double f0, double sampleRate, double i, double depthCents, double rateHz = 5.5)
{
    return f0 * std::pow (2.0, depthCents / 1200.0 * std::sin (twoPi * rateHz * i / sampleRate));
}

inline std::vector<float> whiteNoise (size_t length, unsigned seed = 7, float amplitude = 0.5f)
{
    // A fixed seed makes the same noise on every run.
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> out (length);
    for (auto& x : out)
        x = dist (gen);
    return out;
}

inline double frequencyToNote (double f)
{
    // 440 Hz gives 69 and 880 Hz gives 81; the fraction times 100 is cents.
    return 69.0 + 12.0 * std::log2 (f / 440.0);
}
} // namespace dktest
