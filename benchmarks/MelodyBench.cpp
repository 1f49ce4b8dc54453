// SPDX-License-Identifier: GPL-3.0-or-later
// What the voices make of a sung melody (notes of 98 to 523 Hz with glides, vibrato of 20
// cents and jitter, every note 35 cents sharp), measured with the tests' own frame pitch
// estimator, printed beside the targets: corrected frames on the scale, settle times, note
// levels of shifted voices, block sizes. Run on demand: dk_benchmarks --benchmark_filter=Melody
#include "support/MelodyMeasure.h"
#include "support/ShifterRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace
{
void printScaleFigures (const dktest::Melody& melody, bool realTime)
{
    // Pitch classes of the major scale in semitones above its root, passed to scaleFigures for the
    // "Major" rows.
    const std::vector<int> cMajor { 0, 2, 4, 5, 7, 9, 11 };
    // At speed 0: a slower speed lets the vibrato through by design (its figures by speed
    // are melodyCorrectionBySpeed's).
    for (const char* scale : { "Chromatic", "Major" })
        for (float speed : { 0.0f })
            for (int block : { 64, 512, 4096 })
            {
                // One voice, unshifted and with its flag set, which the settle figures label
                // "corrected"; the speed is in seconds and is printed times 1000 as milliseconds.
                const auto take = dktest::runShifterVoices (melody.samples, melody.options.sampleRate, block, { { 0.0f, true } }, realTime,
                                                            speed, scale);
                // The "Major" rows are scored against the cMajor classes, while the "Chromatic"
                // rows pass an empty list; the take's latency lines the voice up with the melody's
                // notes.
                const auto figures = dktest::scaleFigures (take.voices[0], melody, take.latency,
                                                           std::string (scale) == "Major" ? cMajor : std::vector<int> {});
                // The target depends only on the RealTime mode: at least 58 % of frames within 10
                // cents with it on, at least 90 % with it off.
                std::printf ("  %-9s speed %2.0f ms, blocks of %4d: %5.1f %% within 10 cents (median %4.1f cents, %d wrong-note frames)   target %s\n",
                             scale, 1000.0 * speed, block, 100.0 * figures.fraction(), figures.medianCents, figures.wrongNote,
                             realTime ? ">= 58 %" : ">= 90 %");
            }
}

void printVibratoFigures (bool realTime)
{
    const auto vowels = dktest::makeVibratoVowels (0.0);
    // The unprocessed vowels, measured against their own notes with no latency and no scale, give
    // the baseline that the corrected row must not fall below.
    const auto input = dktest::scaleFigures (vowels.samples, vowels, 0, {});
    std::printf ("  input: %5.1f %% within 10 cents, median %4.1f cents\n", 100.0 * input.fraction(), input.medianCents);
    for (float speed : { 0.0f })
    {
        const auto take = dktest::runShifterVoices (vowels.samples, vowels.options.sampleRate, 64, { { 0.0f, true } }, realTime, speed);
        // The last argument is 0.06 at speed 0 and grows by the speed.
        const auto figures = dktest::scaleFigures (take.voices[0], vowels, take.latency, {}, 0.0, 0.06 + speed);
        std::printf ("  corrected, speed %2.0f ms: %5.1f %% within 10 cents, median %4.1f cents, %d wrong-note frames   target: no worse than the input, no wrong note\n",
                     1000.0 * speed, 100.0 * figures.fraction(), figures.medianCents, figures.wrongNote);
    }
}

void printSettleFigures (bool realTime)
{
    const auto notes = dktest::makeSettlingMelody();
    // All three voices come from one run, so they share one latency and one input.
    const auto take = dktest::runShifterVoices (notes.samples, notes.options.sampleRate, 64, { { 0.0f, true }, { 7.0f }, { 7.0f, true } },
                                                realTime, 0.0f);
    const char* names[] = { "corrected", "+7", "+7 corrected" };
    for (size_t v = 0; v < 3; ++v)
    {
        // Voice 0 is expected at its input pitch and the other two 7 semitones up; the final flag
        // is true for voices 0 and 2, the two with correction on.
        const auto times = dktest::settleTimes (take.voices[v], notes, take.latency, v == 0 ? 0.0 : 7.0, v != 1);
        std::vector<double> afterRest, afterLegato;
        // times[k] belongs to notes.notes[k], so each settle time is filed by whether its note
        // followed a rest or a legato change.
        for (size_t k = 0; k < times.size(); ++k)
            (notes.notes[k].afterSilence ? afterRest : afterLegato).push_back (times[k]);
        std::printf ("  %-12s median %5.1f ms (after a rest %5.1f, after legato %5.1f, slowest %5.1f)   target %s\n", names[v],
                     1000.0 * dktest::median (times), 1000.0 * dktest::median (afterRest), 1000.0 * dktest::median (afterLegato),
                     1000.0 * *std::max_element (times.begin(), times.end()), realTime ? "no worse than before" : "median <= 30 ms");
    }
}

void printLevelFigures (const dktest::Melody& melody, bool realTime)
{
    // Five uncorrected voices: an octave and a fifth up, a major third up, a fourth down and an
    // octave down, each measured in one shared run.
    const std::vector<dktest::ShiftedVoice> shifts { { 12.0f }, { 7.0f }, { 4.0f }, { -5.0f }, { -12.0f } };
    const auto take = dktest::runShifterVoices (melody.samples, melody.options.sampleRate, 64, shifts, realTime, 0.0f);
    for (size_t v = 0; v < shifts.size(); ++v)
    {
        auto levels = dktest::noteLevels (take.voices[v], melody, take.latency);
        // After the sort, front() and back() are the quietest and loudest notes, which the row
        // prints as its range.
        std::sort (levels.begin(), levels.end());
        const auto offsets = dktest::noteOffsets (take.voices[v], melody, take.latency);
        std::printf ("  shift %+3.0f: notes %+5.2f .. %+5.2f dB of the input, median %+5.2f   target within +-1.5 dB; offset <= %+6.1f dB\n",
                     shifts[v].pitch, levels.front(), levels.back(), dktest::median (levels),
                     *std::max_element (offsets.begin(), offsets.end()));
    }
}

void printBlockFigures (const dktest::Melody& melody, bool realTime)
{
    const std::vector<dktest::ShiftedVoice> voices { { 0.0f, true }, { -5.0f }, { 12.0f, true }, { 60.0f, false, 1 } };
    // A run at 64-sample blocks is the reference; each other block size has to reproduce it sample
    // by sample.
    const auto reference = dktest::runShifterVoices (melody.samples, melody.options.sampleRate, 64, voices, realTime, 0.0f);
    for (int block : { 1, 37, 512, 4096 })
    {
        const auto run = dktest::runShifterVoices (melody.samples, melody.options.sampleRate, block, voices, realTime, 0.0f);
        // The -300 dB start is below any real difference, so the first voice's figure always
        // replaces it.
        double worstDb = -300.0;
        for (size_t v = 0; v < voices.size(); ++v)
        {
            // The worst voice decides the row: for example, if voice 1 is at -80 dB and voice 3 at
            // -65 dB, the row prints -65.
            worstDb = std::max (worstDb, dktest::differenceOf (run.voices[v], reference.voices[v]).db());
        }
        std::printf ("  blocks of %4d against 64: worst voice sample %7.1f dB of its peak   target < -60 dB\n", block, worstDb);
    }
}

void melodyFigures (benchmark::State& state)
{
    // The melody is built once and shared by every section and both modes, so each figure is taken
    // on the same input.
    const auto melody = dktest::makeMelody();
    for (auto _ : state)
    {
        for (const bool realTime : { false, true })
        {
            std::printf ("\n== %s\n-- a corrected melody on the scale\n", realTime ? "RealTime on" : "RealTime off");
            printScaleFigures (melody, realTime);
            std::printf ("-- correction on a vibrato of 40 cents\n");
            printVibratoFigures (realTime);
            std::printf ("-- settling on a new note, speed 0\n");
            printSettleFigures (realTime);
            std::printf ("-- note levels at Volume 0 dB\n");
            printLevelFigures (melody, realTime);
            std::printf ("-- block sizes\n");
            printBlockFigures (melody, realTime);
        }
    }
}
} // namespace

// A single iteration prints the tables once; the reported time covers both modes, in seconds.
BENCHMARK (melodyFigures)->Iterations (1)->Unit (benchmark::kSecond);
