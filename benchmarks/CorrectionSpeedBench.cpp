// SPDX-License-Identifier: GPL-3.0-or-later
// What the correction speed does to sung notes, by speed and mode, measured with the tests'
// own frame pitch estimator and printed beside the first-order lag's prediction and the
// targets: the vibrato depth let through, the distance from the input's pitch, frames on
// the scale, the settle of detuned notes, drifting notes and notes hovering near the
// midpoint to the next semitone. Run on demand: dk_benchmarks --benchmark_filter=melody
#include "support/MelodyMeasure.h"
#include "support/ShifterRun.h"
#include "support/SungNotes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace
{
// Correction speeds in seconds, printed as milliseconds; 0 comes first so that printSettle can
// take its settle time as the offset for every slower speed.
const float speeds[] = { 0.0f, 0.02f, 0.05f, 0.1f, 0.2f };

// Runs the shifter in 64-sample blocks with a single voice, `{ 0.0f, true }` at a shift of 0, so
// `take.voices[0]` is the only output the printers measure.
dktest::ShifterTake corrected (const dktest::Melody& m, float speed, bool realTime, const char* scale = "Chromatic")
{
    return dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, { { 0.0f, true } }, realTime, speed, scale);
}

void printVibrato (bool realTime)
{
    const auto m = dktest::makeVibratoNotes();
    for (float speed : speeds)
    {
        const auto take = corrected (m, speed, realTime);
        // The last argument grows with the speed: 0.1 at speed 0, 0.5 at speed 0.2.
        const auto f = dktest::vibratoFigures (take.voices[0], m, take.latency, 0.1 + 2.0 * speed);
        const auto s = dktest::scaleFigures (take.voices[0], m, take.latency, {});
        // The "<= 8" target is printed only for speeds of at least 0.2 s, and the ">= 90 %" target
        // only at speed 0.
        std::printf ("  speed %3.0f ms: depth through %5.1f %% (first-order lag %5.1f %%, target +-15 points), from the input %4.1f c%s, "
                     "on the scale %5.1f %%%s\n",
                     1000.0 * speed, 100.0 * f.depthThrough, 100.0 * dktest::firstOrderPassed (speed, 5.76), f.medianFromInput,
                     speed >= 0.2f ? " (target <= 8)" : "", 100.0 * s.fraction(), speed == 0.0f ? " (target >= 90 %)" : "");
    }
}

void printSettle (bool realTime)
{
    const auto m = dktest::makeAlternatingDetunedNotes();
    double hard = 0.0;
    for (float speed : speeds)
    {
        const auto take = corrected (m, speed, realTime);
        // The median of the per-note settle times, turned into whole milliseconds.
        const double ms = std::round (1000.0 * dktest::median (dktest::settleTimes (take.voices[0], m, take.latency, 0.0, true)));
        if (speed == 0.0f)
        {
            hard = ms;
            std::printf ("  speed   0 ms: median settle %5.0f ms   target <= 35 ms outside RealTime\n", ms);
            continue;
        }
        const double tau = 1000.0 * speed;
        // For tau = 100 ms the first-order range is 100·ln 3.5 ≈ 125 to 100·ln 7 ≈ 195 ms, and the
        // target is 50 to 250 ms; both ranges are shifted by the hard-correction settle.
        std::printf ("  speed %3.0f ms: median settle %5.0f ms   first-order %4.0f (from 0) .. %4.0f (from the last note's) + %3.0f, "
                     "target %4.0f .. %4.0f\n",
                     tau, ms, tau * std::log (3.5), tau * std::log (7.0), hard, 0.5 * tau + hard, 2.5 * tau + hard);
    }
}

void printDrift (bool realTime)
{
    const auto m = dktest::makeDriftingNotes();
    const auto take = corrected (m, 0.0f, realTime);
    const auto times = dktest::settleTimes (take.voices[0], m, take.latency, 0.0, true);
    // Median and slowest settle, both converted from seconds to milliseconds.
    std::printf ("  drifting -45..+45 c, speed 0: median settle %5.1f ms, slowest %5.1f   target <= 35 ms outside RealTime\n",
                 1000.0 * dktest::median (times), 1000.0 * *std::max_element (times.begin(), times.end()));
}

void printHover (bool realTime)
{
    const auto m = dktest::makeHoveringNotes();
    for (const char* scale : { "Chromatic", "Major" })
    {
        const auto take = corrected (m, 0.0f, realTime, scale);
        const auto f = dktest::offNoteFigures (take.voices[0], m, take.latency, 0.06);
        // Both shares divide by at least 1, so a take with no frames prints 0 % instead of
        // dividing by zero.
        std::printf ("  hovering 44..49 c, %-9s speed 0: frames over 50 c off %4.1f %% (input %4.1f %%), longest run %d frames   "
                     "target: no more than the input, runs < 2\n",
                     scale, 100.0 * f.outputOff / std::max (1, f.frames), 100.0 * f.inputOff / std::max (1, f.frames), f.longestOutputRun);
    }
}

void melodyCorrectionBySpeed (benchmark::State& state)
{
    // The single iteration only prints: RealTime off first, then on, each with all four tables.
    for (auto _ : state)
    {
        for (const bool realTime : { false, true })
        {
            std::printf ("\n== %s\n-- vibrato of 40 cents at 5.5 to 6 Hz, notes B2..F5 on pitch\n", realTime ? "RealTime on" : "RealTime off");
            printVibrato (realTime);
            std::printf ("-- notes 35 cents sharp and flat in turn, each after a rest\n");
            printSettle (realTime);
            std::printf ("-- drifting and hovering notes\n");
            printDrift (realTime);
            printHover (realTime);
        }
    }
}
} // namespace

// One iteration in seconds, since the timing does not matter here; only the printed tables do.
BENCHMARK (melodyCorrectionBySpeed)->Iterations (1)->Unit (benchmark::kSecond);
