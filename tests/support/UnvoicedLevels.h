// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How loud a voice comes out where its input has no pitch (a consonant, a breath): per
// 10 ms frame of the input above -40 dBFS that neither of the tests' own estimators finds
// a pitch in, the voice's level over its output frame (taken latency samples late) against
// the input's, in dB. Nothing here shares code with the engine's tracker or marks.
//
// A voice's level is a power over whole periods of what it sings, and a voice shifted down
// sings periods longer than 10 ms on low notes: an octave down of D2 repeats every 27 ms, and
// its grains, two input periods apart, fade to nothing where they meet, so its 10 ms frames
// swing by up to 20 dB on a steady vowel. So the same frames are also measured widened
// either side by half the longest period the voice may sing there.

#include "support/PitchFrames.h"
#include "support/Yin.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace dktest
{
struct UnvoicedLevelFigures
{
    int frames = 0;            // frames of the input with no pitch and above -40 dBFS
    int under = 0;             // of them, the voice more than 3 dB under the input's
    int over = 0;              // of them, the voice more than 3 dB over the input's
    double lowest = 0.0;       // the voice's level against the input's at the worst frame under, dB
    double highest = 0.0;      // ... and at the worst frame over, dB
    size_t lowestAt = 0;       // where the worst frame under starts in the input, samples
    std::vector<double> level; // per frame measured, the voice against the input, dB
    std::vector<size_t> at;    // ... and where it starts in the input
    // The same frames, both levels taken over the frame widened by the given span either side:
    int widenedUnder = 0;       // the voice more than 3 dB under the input's
    double widenedLowest = 0.0; // the worst, dB
    size_t widenedLowestAt = 0; // where its frame starts in the input, samples
};

/** A voice's level against the input's over [from, to) of the input (the voice taken latency
    samples late), dB. */
inline double levelAgainstInput (const std::vector<float>& output, const std::vector<float>& input, size_t from, size_t to, int latency)
{
    double in = 0.0, out = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        in += (double) input[i] * input[i];
        out += (double) output[i + (size_t) latency] * output[i + (size_t) latency];
    }
    return 10.0 * std::log10 ((out + 1.0e-20) / (in + 1.0e-20));
}

/** Whether the input has no pitch around sample centre, between 60 Hz and 1 kHz: neither
    the frame pitch (time-domain clarity) nor YIN over 40 ms finds one. */
inline bool hasNoPitch (const std::vector<float>& input, size_t centre, double rate)
{
    const auto half = (size_t) (0.02 * rate);
    if (centre < half || centre + half > input.size())
        return false;
    return framePitch (input, centre, rate, 60.0, 1000.0) <= 0.0 && yinFrame (input.data() + centre - half, (int) (2 * half), rate, 60.0, 1000.0) <= 0.0;
}

/** widen: how far either side of each frame its widened levels reach, samples. */
inline UnvoicedLevelFigures unvoicedLevels (const std::vector<float>& output, const std::vector<float>& input, double rate, int latency,
                                            size_t widen = 0)
{
    const auto frame = (size_t) (0.01 * rate);
    const double floor = std::pow (10.0, -40.0 / 10.0) * (double) frame; // -40 dBFS over a frame
    UnvoicedLevelFigures f;
    for (size_t c = 0; c + frame <= input.size() && c + frame + (size_t) latency <= output.size(); c += frame)
    {
        double in = 0.0, out = 0.0;
        for (size_t i = c; i < c + frame; ++i)
        {
            in += (double) input[i] * input[i];
            out += (double) output[i + (size_t) latency] * output[i + (size_t) latency];
        }
        if (in <= floor || ! hasNoPitch (input, c + frame / 2, rate))
            continue;
        const double db = 10.0 * std::log10 ((out + 1.0e-20) / in);
        ++f.frames;
        f.under += db < -3.0 ? 1 : 0;
        f.over += db > 3.0 ? 1 : 0;
        if (f.level.empty() || db < f.lowest)
        {
            f.lowest = db;
            f.lowestAt = c;
        }
        f.highest = f.level.empty() ? db : std::max (f.highest, db);
        f.level.push_back (db);
        f.at.push_back (c);
        const size_t to = std::min (c + frame + widen, std::min (input.size(), output.size() - (size_t) latency));
        const double widened = levelAgainstInput (output, input, c > widen ? c - widen : 0, to, latency);
        f.widenedUnder += widened < -3.0 ? 1 : 0;
        if (f.level.size() == 1 || widened < f.widenedLowest)
        {
            f.widenedLowest = widened;
            f.widenedLowestAt = c;
        }
    }
    return f;
}
} // namespace dktest
