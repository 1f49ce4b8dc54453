// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sung vowels over the whole range under several formant sets, so that at one note the
// fundamental leads the spectrum and at another the 2nd or 3rd harmonic does (where a
// formant meets it); and a frame pitch that tells a wave's period from a part of it, for
// voices whose error is a whole octave or a twelfth. Both share nothing with the engine.

#include "support/Melody.h"
#include "support/PitchFrames.h"
#include "support/TestSignals.h"
#include "support/Yin.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace dktest
{
/** A vowel's three formants (centre and bandwidth, Hz), as a cascade of resonators. */
struct FormantSet
{
    std::string name;
    double centre[3];
    double bandwidth[3];

    /** The vocal tract's response at f, 1 at 0 Hz. */
    std::complex<double> response (double f) const
    {
        std::complex<double> h (1.0, 0.0);
        for (int i = 0; i < 3; ++i)
            h /= std::complex<double> (1.0 - (f / centre[i]) * (f / centre[i]), f * bandwidth[i] / (centre[i] * centre[i]));
        return h;
    }
};

/** /a/ of a male and a female voice (a formant meets the 2nd or 3rd harmonic somewhere in
    each range), /u/ (the fundamental leads for most notes) and /i/ of a female voice. */
inline const std::vector<FormantSet>& vowelFormantSets()
{
    static const std::vector<FormantSet> sets {
        { "male a", { 730.0, 1090.0, 2440.0 }, { 60.0, 80.0, 120.0 } },
        { "female a", { 850.0, 1220.0, 2810.0 }, { 70.0, 90.0, 150.0 } },
        { "male u", { 300.0, 870.0, 2240.0 }, { 50.0, 80.0, 120.0 } },
        { "female i", { 310.0, 2790.0, 3310.0 }, { 50.0, 120.0, 150.0 } },
    };
    return sets;
}

/** The notes (MIDI) a formant set is sung on: every second semitone of its voice's range,
    D2 to D5 for a male set, D3 to C6 for a female one. */
inline std::vector<int> vowelNotes (const FormantSet& set)
{
    const bool female = set.name.rfind ("female", 0) == 0;
    std::vector<int> notes;
    for (int note = female ? 50 : 38; note <= (female ? 84 : 74); note += 2)
        notes.push_back (note);
    return notes;
}

/** How far a harmonic leads the fundamental at a note under a formant set, dB, and which
    one leads (1 where the fundamental does). */
inline double harmonicLeadDb (const FormantSet& set, double f0, int& leading)
{
    double first = 0.0, best = 0.0;
    leading = 1;
    for (int k = 1; k <= 6; ++k)
    {
        const double a = std::abs (set.response (f0 * k)) / (double) k;
        if (k == 1)
            first = best = a;
        else if (a > best)
        {
            best = a;
            leading = k;
        }
    }
    return 20.0 * std::log10 (best / first);
}

/** Held vowels under a formant set, each after restSeconds of silence: a glottal-like
    source (harmonics falling 6 dB an octave up to 5 kHz) through the formants, each
    period's length varied at random by up to 0.3 %, sung centsOff from each note. The
    melody's notes and pitch path are those sung. */
inline Melody makeVowelNotes (const FormantSet& set, const std::vector<int>& notes, double centsOff = 0.0, double seconds = 0.6,
                              double restSeconds = 0.2, double sampleRate = 48000.0)
{
    Melody melody;
    melody.options.sampleRate = sampleRate;
    melody.options.detuneCents = centsOff;
    melody.options.vibratoCents = 0.0;
    const auto at = [sampleRate] (double s) { return (size_t) std::lround (s * sampleRate); };
    const size_t rest = at (restSeconds), attack = at (0.02), release = at (0.03);
    std::mt19937 random (23);
    std::uniform_real_distribution<double> jitter (-0.003, 0.003);

    for (int note : notes)
    {
        melody.samples.insert (melody.samples.end(), rest, 0.0f);
        melody.pitchHz.insert (melody.pitchHz.end(), rest, 0.0);
        const double f0 = 440.0 * std::pow (2.0, (note + centsOff / 100.0 - 69.0) / 12.0);
        const int count = std::max (1, (int) (std::min (5000.0, 0.45 * sampleRate) / f0));
        std::vector<double> weights ((size_t) count + 1), phases ((size_t) count + 1);
        double norm = 0.0;
        for (int k = 1; k <= count; ++k)
        {
            const auto h = set.response (f0 * k) / (double) k;
            weights[(size_t) k] = std::abs (h);
            phases[(size_t) k] = std::arg (h);
            norm += std::abs (h);
        }
        MelodyNote written;
        written.writtenNote = note;
        written.start = written.settled = melody.samples.size();
        const size_t length = at (seconds);
        written.end = written.start + length - release;
        written.afterSilence = true;
        melody.notes.push_back (written);

        double phase = 0.0, stretch = 1.0;
        for (size_t i = 0; i < length; ++i)
        {
            double s = 0.0;
            for (int k = 1; k <= count; ++k)
                s += weights[(size_t) k] * std::sin ((double) k * phase + phases[(size_t) k]);
            const double ramp = std::min ({ 1.0, (double) i / (double) attack, (double) (length - i) / (double) release });
            melody.samples.push_back ((float) (0.9 * ramp * ramp * s / norm));
            melody.pitchHz.push_back (f0 * stretch);
            const double before = phase;
            phase += twoPi * f0 * stretch / sampleRate;
            if (std::floor (phase / twoPi) != std::floor (before / twoPi))
                stretch = 1.0 + jitter (random);
        }
    }
    melody.samples.insert (melody.samples.end(), rest, 0.0f);
    melody.pitchHz.insert (melody.pitchHz.end(), rest, 0.0);
    return melody;
}

/** How alike x is to itself lag samples later over span samples around centre: 1 for a
    wave that repeats exactly, 0 for unrelated stretches. */
inline double lagClarity (const std::vector<float>& x, size_t centre, int span, int lag)
{
    const long from = (long) centre - (span + lag) / 2;
    if (from < 0 || (size_t) (from + span + lag) >= x.size())
        return 0.0;
    double cross = 0.0, energy = 0.0;
    for (long i = from; i < from + span; ++i)
    {
        const double a = x[(size_t) i], b = x[(size_t) (i + lag)];
        cross += a * b;
        energy += a * a + b * b;
    }
    return energy > 1.0e-12 ? 2.0 * cross / energy : 0.0;
}

/** The pitch (Hz) of x around centre near expectedHz, telling the wave's period from a part
    or a multiple of it: the clearest lag within three semitones of the expected period, then
    of that lag and its half, third, double and triple, the shortest whose clarity (read at
    the peak, between whole lags) reaches 0.97 of the clearest (a period repeats at its
    multiples too; a part of it only where the wave is mostly that harmonic). 0 where nothing
    is clear. */
inline double octaveSafePitch (const std::vector<float>& x, size_t centre, double rate, double expectedHz, double minimumClarity = 0.6)
{
    const double period = rate / expectedHz;
    const int span = std::max ((int) (0.02 * rate), (int) (1.5 * period));
    auto peakNear = [&] (double lag, double range, double& clarity) {
        const int lo = std::max (2, (int) std::floor (lag / range)), hi = (int) std::ceil (lag * range);
        int best = -1;
        double bestClarity = -2.0, before = lagClarity (x, centre, span, lo - 1), here = lagClarity (x, centre, span, lo);
        double a = 0.0, c = 0.0;
        for (int l = lo; l <= hi; ++l)
        {
            const double after = lagClarity (x, centre, span, l + 1);
            if (here >= before && here >= after && here > bestClarity)
            {
                best = l;
                bestClarity = here;
                a = before;
                c = after;
            }
            before = here;
            here = after;
        }
        clarity = bestClarity;
        if (best < 0)
            return 0.0;
        const double curvature = a - 2.0 * bestClarity + c;
        const double offset = curvature < 0.0 ? 0.5 * (a - c) / curvature : 0.0;
        // The clarity at the top of the peak, between whole lags: a short period falling half
        // way between two of them reads several per cent less clear there than its double,
        // which falls on one, and was taken for an octave low.
        clarity = bestClarity - 0.25 * (a - c) * offset;
        return best + offset;
    };
    double clarity = 0.0;
    const double found = peakNear (period, std::pow (2.0, 3.0 / 12.0), clarity);
    if (found <= 0.0 || clarity < minimumClarity)
        return 0.0;
    struct Candidate
    {
        double lag, clarity;
    };
    std::vector<Candidate> candidates { { found, clarity } };
    for (double multiple : { 1.0 / 3.0, 0.5, 2.0, 3.0 })
    {
        double c = 0.0;
        const double lag = peakNear (found * multiple, 1.04, c);
        if (lag > 0.0)
            candidates.push_back ({ lag, c });
    }
    double clearest = 0.0;
    for (const auto& c : candidates)
        clearest = std::max (clearest, c.clarity);
    double chosen = 0.0;
    for (const auto& c : candidates)
        if (c.clarity >= 0.97 * clearest && (chosen <= 0.0 || c.lag < chosen))
            chosen = c.lag;
    return rate / chosen;
}

/** One held note of a voice: where its output settles within 50 cents of its target and
    stays, and how far off it lies after that. */
struct HeldNoteFigure
{
    int note = 0;
    double settleSeconds = -1.0; // -1: never within 50 cents to the note's end
    double worstCentsAfter = 0.0;
    double medianCents = 0.0; // over the frames from settleFromSeconds on
    int framesOffAfter = 0;   // frames from settleFromSeconds on more than 50 cents off
    int longestOffRun = 0;    // of them, the most in a row

    /** Off where it is heard off: never within 50 cents, or more than 50 cents off for longer
        than 30 ms in a row once it should have settled. A shorter run is a grain or two of a
        low note (one spans two or three frames at E2) where the grains slip a period against
        the marks, not a note heard off. */
    bool off() const { return settleSeconds < 0.0 || longestOffRun > 3; }
};

/** Per note of the melody, the voice's pitch in 10 ms frames (read latency samples late)
    against its target: the sung pitch shifted by shift semitones, or, when corrected, the
    written note shifted. */
inline std::vector<HeldNoteFigure> heldNoteFigures (const std::vector<float>& output, const Melody& melody, int latency, double shift,
                                                    bool corrected, double settleFromSeconds = 0.15)
{
    const double rate = melody.options.sampleRate;
    const auto hop = (size_t) (0.01 * rate), edge = (size_t) (0.015 * rate);
    std::vector<HeldNoteFigure> figures;
    for (const auto& note : melody.notes)
    {
        HeldNoteFigure figure;
        figure.note = (int) note.writtenNote;
        std::vector<double> cents;
        std::vector<size_t> at;
        for (size_t c = note.settled + edge; c + edge <= note.end; c += hop)
        {
            double sung = 0.0;
            for (size_t i = c - edge; i < c + edge; ++i)
                sung += melody.pitchHz[i];
            sung /= (double) (2 * edge);
            const double target = corrected ? 440.0 * std::pow (2.0, (note.writtenNote + shift - 69.0) / 12.0) : sung * std::pow (2.0, shift / 12.0);
            const double f = octaveSafePitch (output, c + (size_t) latency, rate, target);
            cents.push_back (f > 0.0 ? std::abs (centsBetween (f, target)) : 1200.0);
            at.push_back (c);
        }
        size_t settled = cents.size();
        while (settled > 0 && cents[settled - 1] <= 50.0)
            --settled;
        if (settled < cents.size())
            figure.settleSeconds = (double) (at[settled] - note.settled) / rate;
        std::vector<double> after;
        int run = 0;
        for (size_t k = 0; k < cents.size(); ++k)
        {
            if (k >= settled)
                figure.worstCentsAfter = std::max (figure.worstCentsAfter, cents[k]);
            if ((double) (at[k] - note.settled) >= settleFromSeconds * rate)
            {
                after.push_back (cents[k]);
                figure.framesOffAfter += cents[k] > 50.0 ? 1 : 0;
                run = cents[k] > 50.0 ? run + 1 : 0;
                figure.longestOffRun = std::max (figure.longestOffRun, run);
            }
        }
        std::sort (after.begin(), after.end());
        figure.medianCents = after.empty() ? 0.0 : after[after.size() / 2];
        figures.push_back (figure);
    }
    return figures;
}
} // namespace dktest
