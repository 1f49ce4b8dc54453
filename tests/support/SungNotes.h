// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Single vowels, each after a rest, whose pitch the test draws note by note: a vibrato of
// its own rate at full depth from the onset, a steady detune, a drift across the note, or a
// slow hover near the midpoint to the next semitone. For how the corrected voice follows a
// singer's pitch at each correction speed, and what the tests' own estimator hears of it.

#include "support/Melody.h"
#include "support/PitchFrames.h"
#include "support/Yin.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace dktest
{
struct SungNote
{
    int writtenNote = 60;
    double seconds = 0.8;
    double fromCents = 0.0;    // sung this far from the written note at the onset ...
    double toCents = 0.0;      // ... and this far at the end, in a straight line between
    double hoverCents = 0.0;   // a slow sway of this depth either side of that line, at hoverHz
    double hoverHz = 1.3;      // (a singer drifting about a pitch, far slower than a vibrato)
    double vibratoCents = 0.0; // depth either side, full from the onset
    double vibratoHz = 5.5;
};

/** Sung notes in a row, each after restSeconds of silence and followed by the last rest:
    the same voice as the melody's (two formants, a 20 ms attack, 30 ms release, per-period
    jitter), the pitch known at every sample. Each note's start and settle lie at its onset. */
inline Melody makeSungNotes (const std::vector<SungNote>& sung, double restSeconds = 0.2, double sampleRate = 48000.0)
{
    Melody melody;
    melody.options.sampleRate = sampleRate;
    melody.options.detuneCents = 0.0;
    melody.options.vibratoCents = 0.0;
    const double rate = sampleRate;
    const auto at = [rate] (double seconds) { return (size_t) std::lround (seconds * rate); };
    const size_t rest = at (restSeconds), attack = at (0.02), release = at (0.03);
    constexpr double twoPi = 6.283185307179586;
    VoiceSource voice (rate, melody.options.jitterPercent, 17);

    for (const auto& note : sung)
    {
        melody.samples.insert (melody.samples.end(), rest, 0.0f);
        melody.pitchHz.insert (melody.pitchHz.end(), rest, 0.0);
        const size_t start = melody.samples.size(), length = at (note.seconds);
        MelodyNote written;
        written.writtenNote = note.writtenNote;
        written.start = written.settled = start;
        written.end = start + length - release;
        written.afterSilence = true;
        melody.notes.push_back (written);

        voice.rest();
        for (size_t i = 0; i < length; ++i)
        {
            const double seconds = (double) i / rate, u = (double) i / (double) length;
            const double cents = note.fromCents + (note.toCents - note.fromCents) * u + note.hoverCents * std::sin (twoPi * note.hoverHz * seconds)
                                 + note.vibratoCents * std::sin (twoPi * note.vibratoHz * seconds);
            const double f0 = 440.0 * std::pow (2.0, (note.writtenNote + cents / 100.0 - 69.0) / 12.0);
            const double s = voice.next (f0, i);
            const double ramp = std::min ({ 1.0, (double) i / (double) attack, (double) (length - i) / (double) release });
            melody.samples.push_back (melody.options.amplitude * (float) (ramp * ramp * s));
            melody.pitchHz.push_back (f0);
        }
    }
    melody.samples.insert (melody.samples.end(), rest, 0.0f);
    melody.pitchHz.insert (melody.pitchHz.end(), rest, 0.0);
    return melody;
}

/** Notes from B2 to F5 sung on pitch, with a vibrato of 40 cents either side at 5.5 to 6 Hz. */
inline Melody makeVibratoNotes (double seconds = 1.0)
{
    std::vector<SungNote> notes;
    const double rates[] = { 5.5, 5.7, 5.85, 6.0 };
    int k = 0;
    for (int note : { 47, 51, 55, 58, 62, 65, 69, 72, 77 })
    {
        SungNote n;
        n.writtenNote = note;
        n.seconds = seconds;
        n.vibratoCents = 40.0;
        n.vibratoHz = rates[k++ % 4];
        notes.push_back (n);
    }
    return makeSungNotes (notes);
}

/** Steady notes sung 35 cents sharp and 35 cents flat in turn, each after a rest. */
inline Melody makeAlternatingDetunedNotes (double seconds = 0.8)
{
    std::vector<SungNote> notes;
    int k = 0;
    for (int note : { 45, 50, 53, 57, 60, 62, 65, 69, 72, 74 })
    {
        SungNote n;
        n.writtenNote = note;
        n.seconds = seconds;
        n.fromCents = n.toCents = k++ % 2 == 0 ? 35.0 : -35.0;
        notes.push_back (n);
    }
    return makeSungNotes (notes);
}

/** Vowels whose pitch drifts from 45 cents flat to 45 cents sharp across each note, or back. */
inline Melody makeDriftingNotes (double seconds = 0.6)
{
    std::vector<SungNote> notes;
    int k = 0;
    for (int note : { 45, 48, 52, 55, 57, 60, 64, 67, 69, 72 })
    {
        SungNote n;
        n.writtenNote = note;
        n.seconds = seconds;
        n.fromCents = k % 2 == 0 ? -45.0 : 45.0;
        n.toCents = -n.fromCents;
        ++k;
        notes.push_back (n);
    }
    return makeSungNotes (notes);
}

/** Vowels hovering between 44 and 49 cents from their note, sharp or flat: every one of
    them nearer its own note than the next, by a little. Notes of C major, so in the Major
    scale the next semitone up from E and B, and down from F and C, is a degree too. */
inline Melody makeHoveringNotes (double seconds = 0.8)
{
    std::vector<SungNote> notes;
    int k = 0;
    for (int note : { 48, 52, 53, 59, 60, 64, 65, 71, 72, 76 })
    {
        SungNote n;
        n.writtenNote = note;
        n.seconds = seconds;
        const int degree = note % 12;
        const double sign = (degree == 4 || degree == 11) ? 1.0 : (degree == 5 || degree == 0) ? -1.0
                                                                                               : (k % 2 == 0 ? 1.0 : -1.0);
        n.fromCents = n.toCents = 46.5 * sign;
        n.hoverCents = 2.5;
        n.hoverHz = 1.1 + 0.1 * (double) (k % 4);
        ++k;
        notes.push_back (n);
    }
    return makeSungNotes (notes);
}

/** One 5 ms frame inside a note: the pitch of the input and of the output there, Hz (0:
    none found). */
struct PitchPair
{
    size_t note = 0;
    double input = 0.0, output = 0.0;
};

/** Frames from skipSeconds after each note's onset to its end, searched around the written
    note (within a minor third or so either way). */
inline std::vector<PitchPair> pitchPairs (const std::vector<float>& output, const Melody& melody, int latency, double skipSeconds)
{
    const double rate = melody.options.sampleRate;
    const auto hop = (size_t) (0.005 * rate), edge = (size_t) (0.01 * rate);
    std::vector<PitchPair> pairs;
    for (size_t k = 0; k < melody.notes.size(); ++k)
    {
        const auto& note = melody.notes[k];
        const double expected = 440.0 * std::pow (2.0, (note.writtenNote - 69.0) / 12.0);
        for (size_t c = note.settled + (size_t) (skipSeconds * rate); c + edge <= note.end; c += hop)
        {
            PitchPair pair;
            pair.note = k;
            pair.input = framePitch (melody.samples, c, rate, expected * 0.8, expected * 1.25);
            pair.output = framePitch (output, c + (size_t) latency, rate, expected * 0.8, expected * 1.25);
            pairs.push_back (pair);
        }
    }
    return pairs;
}

/** How a corrected voice treats a vibrato: the share of its depth that comes through (the
    RMS of the output's pitch about each note's mean over the input's) and the median
    distance of the output from the input's pitch, cents. */
struct VibratoFigures
{
    double depthThrough = 0.0;
    double medianFromInput = 0.0;
    int frames = 0;
};

inline VibratoFigures vibratoFigures (const std::vector<float>& output, const Melody& melody, int latency, double skipSeconds)
{
    const auto pairs = pitchPairs (output, melody, latency, skipSeconds);
    VibratoFigures figures;
    std::vector<double> distances;
    double inSquares = 0.0, outSquares = 0.0;
    for (size_t k = 0; k < melody.notes.size(); ++k)
    {
        std::vector<double> in, out;
        for (const auto& p : pairs)
            if (p.note == k && p.input > 0.0 && p.output > 0.0)
            {
                in.push_back (frequencyToNote (p.input) * 100.0);
                out.push_back (frequencyToNote (p.output) * 100.0);
                distances.push_back (std::abs (out.back() - in.back()));
            }
        if (in.size() < 4)
            continue;
        double inMean = 0.0, outMean = 0.0;
        for (size_t i = 0; i < in.size(); ++i)
        {
            inMean += in[i] / (double) in.size();
            outMean += out[i] / (double) out.size();
        }
        for (size_t i = 0; i < in.size(); ++i)
        {
            inSquares += (in[i] - inMean) * (in[i] - inMean);
            outSquares += (out[i] - outMean) * (out[i] - outMean);
        }
        figures.frames += (int) in.size();
    }
    figures.depthThrough = inSquares > 0.0 ? std::sqrt (outSquares / inSquares) : 0.0;
    figures.medianFromInput = median (distances);
    return figures;
}

/** What a first-order lag with time constant tau lets through of a vibrato at hz. */
inline double firstOrderPassed (double tau, double hz)
{
    const double wt = 6.283185307179586 * hz * tau;
    return wt / std::sqrt (1.0 + wt * wt);
}

/** Frames inside notes (from skipSeconds after each onset) more than limitCents from their
    written note: in the input, in the output, the longest run of consecutive such output
    frames in any note, and that run over the notes whose input stays within limitCents of
    the written note throughout (where the output has no reason to leave it). */
struct OffNoteFigures
{
    int frames = 0;
    int inputOff = 0, outputOff = 0;
    int longestOutputRun = 0;
    int longestRunOnSteadyInput = 0;
};

inline OffNoteFigures offNoteFigures (const std::vector<float>& output, const Melody& melody, int latency, double skipSeconds,
                                      double limitCents = 50.0)
{
    const auto pairs = pitchPairs (output, melody, latency, skipSeconds);
    OffNoteFigures figures;
    std::vector<int> longest (melody.notes.size(), 0);
    std::vector<bool> inputLeaves (melody.notes.size(), false);
    int run = 0;
    size_t runNote = 0;
    for (const auto& p : pairs)
    {
        const double written = melody.notes[p.note].writtenNote;
        const auto off = [&] (double f) { return f > 0.0 && std::abs (frequencyToNote (f) - written) * 100.0 > limitCents; };
        ++figures.frames;
        if (off (p.input))
        {
            ++figures.inputOff;
            inputLeaves[p.note] = true;
        }
        if (p.note != runNote)
            run = 0;
        runNote = p.note;
        if (off (p.output))
        {
            ++figures.outputOff;
            longest[p.note] = std::max (longest[p.note], ++run);
        }
        else
        {
            run = 0;
        }
    }
    for (size_t k = 0; k < longest.size(); ++k)
    {
        figures.longestOutputRun = std::max (figures.longestOutputRun, longest[k]);
        if (! inputLeaves[k])
            figures.longestRunOnSteadyInput = std::max (figures.longestRunOnSteadyInput, longest[k]);
    }
    return figures;
}
} // namespace dktest
