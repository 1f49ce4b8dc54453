// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a voice made of a sung melody: how much of each held note lies on the scale, how
// soon a note settles on its target, how loud each note comes out. Measured with the
// tests' own frame pitch estimator, on the voice's output taken latency samples late.

#include "support/Melody.h"
#include "support/PitchFrames.h"
#include "support/Yin.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace dktest
{
struct ScaleFigures
{
    int frames = 0;           // voiced frames measured
    int within = 0;           // of them, within the tolerance of a scale note
    int wrongNote = 0;        // of them, nearer another scale note than the one intended
    double medianCents = 0.0; // median distance to the nearest scale note, cents

    double fraction() const { return frames > 0 ? (double) within / frames : 0.0; }
};

/** The corrected voice's pitch from settleSeconds after every note settled to its end,
    judged against the scale (empty: chromatic); shift: the voice's transposition in
    semitones. A frame whose nearest scale note is not the written note shifted (and its
    nearest degree) is a wrong note. */
inline ScaleFigures scaleFigures (const std::vector<float>& output, const Melody& melody, int latency, const std::vector<int>& degrees,
                                  double shift = 0.0, double settleSeconds = 0.03, double toleranceCents = 10.0)
{
    const double rate = melody.options.sampleRate;
    const auto hop = (size_t) (0.005 * rate), edge = (size_t) (0.01 * rate);
    ScaleFigures figures;
    std::vector<double> distances;
    for (const auto& note : melody.notes)
    {
        const double written = note.writtenNote + shift;
        const double expected = 440.0 * std::pow (2.0, (written - 69.0) / 12.0);
        int intended = 0;
        centsFromScale (expected, degrees, &intended);
        for (size_t c = note.settled + (size_t) (settleSeconds * rate); c + edge <= note.end; c += hop)
        {
            const double f = framePitch (output, c + (size_t) latency, rate, expected * 0.84, expected * 1.19);
            if (f <= 0.0)
                continue;
            int nearest = 0;
            const double cents = centsFromScale (f, degrees, &nearest);
            ++figures.frames;
            figures.within += std::abs (cents) <= toleranceCents ? 1 : 0;
            figures.wrongNote += nearest != intended ? 1 : 0;
            distances.push_back (std::abs (cents));
        }
    }
    figures.medianCents = median (distances);
    return figures;
}

/** Seconds from each note's start (its glide's end, or its onset) until the voice stays
    within toleranceCents of its target for holdSeconds: the written note shifted when
    corrected, else the pitch sung shifted. A note that never settles counts as its length. */
inline std::vector<double> settleTimes (const std::vector<float>& output, const Melody& melody, int latency, double shift, bool corrected,
                                        double toleranceCents = 10.0, double holdSeconds = 0.05)
{
    const double rate = melody.options.sampleRate;
    const auto hop = (size_t) (0.001 * rate), edge = (size_t) (0.01 * rate);
    const double ratio = std::pow (2.0, shift / 12.0);
    std::vector<double> times;
    for (const auto& note : melody.notes)
    {
        const double written = 440.0 * std::pow (2.0, (note.writtenNote + shift - 69.0) / 12.0);
        size_t runStart = 0;
        bool inRun = false;
        double settled = (double) (note.end - note.settled) / rate;
        for (size_t c = note.settled; c + edge <= note.end; c += hop)
        {
            // A frame holds 20 ms: its own pitch is the sung pitch averaged over it.
            double sung = 0.0;
            for (size_t i = c - edge; i < c + edge; i += 16)
                sung += melody.pitchHz[i];
            sung /= (double) ((2 * edge + 15) / 16);
            const double target = corrected ? written : sung * ratio;
            const double f = framePitch (output, c + (size_t) latency, rate, target * 0.84, target * 1.19, 0.6);
            const bool on = f > 0.0 && std::abs (centsBetween (f, target)) <= toleranceCents;
            if (on && ! inRun)
            {
                inRun = true;
                runStart = c;
            }
            else if (! on)
            {
                inRun = false;
            }
            if (inRun && c - runStart >= (size_t) (holdSeconds * rate))
            {
                settled = (double) (runStart - note.settled) / rate;
                break;
            }
        }
        times.push_back (settled);
    }
    return times;
}

/** How far a take of a voice strays from a reference take: the largest sample difference,
    and the reference's peak. */
struct TakeDifference
{
    double worst = 0.0, peak = 0.0;

    double db() const { return 20.0 * std::log10 (worst / peak + 1.0e-15); }
};

inline TakeDifference differenceOf (const std::vector<float>& take, const std::vector<float>& reference)
{
    TakeDifference d;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        d.worst = std::max (d.worst, (double) std::abs (take[i] - reference[i]));
        d.peak = std::max (d.peak, (double) std::abs (reference[i]));
    }
    return d;
}

/** The power of samples [from, end) of a signal with their mean taken out, and that mean:
    the part a listener hears once any high-pass in the chain (a voice's tone filter, a
    desk's) has removed the offset. Read from offset samples late; beyond the end is silence. */
struct HeldPower
{
    double power = 0.0, mean = 0.0;
};

inline HeldPower heldPower (const float* x, size_t size, size_t from, size_t end, size_t offset = 0)
{
    double sum = 0.0, squares = 0.0;
    for (size_t i = from; i < end; ++i)
    {
        const size_t j = i + offset;
        const double v = j < size ? (double) x[j] : 0.0;
        sum += v;
        squares += v * v;
    }
    const double count = (double) std::max<size_t> (1, end - from);
    HeldPower p;
    p.mean = sum / count;
    p.power = std::max (0.0, squares / count - p.mean * p.mean);
    return p;
}

/** For each note's held part: the input's power there and the output's held stretch, given
    to dbOf for the note's figure in dB. */
template <typename DbOf>
std::vector<double> perHeldNote (const std::vector<float>& output, const Melody& melody, int latency, double settleSeconds, DbOf dbOf)
{
    const double rate = melody.options.sampleRate;
    std::vector<double> figures;
    for (const auto& note : melody.notes)
    {
        const size_t from = note.settled + (size_t) (settleSeconds * rate);
        if (from >= note.end)
            continue;
        const double in = heldPower (melody.samples.data(), melody.samples.size(), from, note.end).power;
        figures.push_back (dbOf (std::max (in, 1.0e-20), heldPower (output.data(), output.size(), from, note.end, (size_t) latency)));
    }
    return figures;
}

/** Each note's level in the output against the input's, dB, over the held part of the note.
    Without either's offset: a grain shorter than the period, centred on a crest of a smooth
    wave, carries the crest's sign as an offset (an octave up of a sine is half offset), which
    counted as level though no one hears it. */
inline std::vector<double> noteLevels (const std::vector<float>& output, const Melody& melody, int latency, double settleSeconds = 0.05)
{
    return perHeldNote (output, melody, latency, settleSeconds,
                        [] (double in, const auto& out) { return 10.0 * std::log10 (std::max (out.power, 1.0e-20) / in); });
}

/** Each note's offset in the output (its mean over the held part of the note) against the
    input's level there, dB: an offset that moves from note to note thumps as the notes
    change wherever a high-pass later takes it out. */
inline std::vector<double> noteOffsets (const std::vector<float>& output, const Melody& melody, int latency, double settleSeconds = 0.05)
{
    return perHeldNote (output, melody, latency, settleSeconds,
                        [] (double in, const auto& out) { return 10.0 * std::log10 (std::max (out.mean * out.mean, 1.0e-20) / in); });
}
} // namespace dktest
