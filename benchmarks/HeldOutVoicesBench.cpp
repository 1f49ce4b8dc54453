// SPDX-License-Identifier: GPL-3.0-or-later
// What the bare shifter makes of sampled voices it was never tuned on: the TimGM6mb and
// MuseScore General melodies of tests/data/voices (three ranges, in tune and bent sharp),
// in both latency modes at blocks of 64, beside rubberband R3 (harmonies) and x42's fat1
// (corrected) where they are installed. Run on demand:
//     dk_benchmarks --benchmark_filter=heldOutVoices
//
// A frame is 5 ms of a note where the input has a clear pitch near the sung note, and the
// tests' octave-safe estimator reads the input at that pitch too (where the last note's
// release still sounds, the two notes may share a longer period: such frames are left out,
// as no voice can be judged there). Its target is the input's pitch shifted by the interval;
// the output's pitch is read with the same octave-safe estimator (a wave repeating at a
// multiple or a part of the target's period is a whole octave or a twelfth off, not on
// pitch), and a frame with no clear pitch near the target counts as off. Per file, mode and
// shift:
// - off: the share of frames more than 50 cents off;
// - run: the longest run of such frames within a note once it has settled (80 ms after its
//   start); a frame where the input has no clear pitch neither adds to a run nor ends it;
// - levels: the lowest and highest note level against the input's (noteLevels, from 100 ms
//   after a note settled).
// The corrected voice (chromatic, speed 0): the share of settled frames within 10 cents of
// the written note.
#include "PeerRuns.h"
#include "support/MelodyMeasure.h"
#include "support/ShifterRun.h"
#include "support/VoiceFixtures.h"
#include "support/Vowels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace
{
struct HeldOutFile
{
    const char* file;
    const char* source;
};

const HeldOutFile heldOutFiles[] = {
    { "timgm-aahs-low-sharp.wav", "TimGM6mb Choir Aahs, D2 to A3, sharp" },
    { "timgm-aahs-middle-in-tune.wav", "TimGM6mb Choir Aahs, A3 to A4, in tune" },
    { "timgm-aahs-high-sharp.wav", "TimGM6mb Choir Aahs, A4 to C6, sharp" },
    { "timgm-oohs-low-in-tune.wav", "TimGM6mb Voice Oohs, D2 to A3, in tune" },
    { "timgm-oohs-middle-sharp.wav", "TimGM6mb Voice Oohs, A3 to A4, sharp" },
    { "timgm-oohs-high-in-tune.wav", "TimGM6mb Voice Oohs, A4 to C6, in tune" },
    { "musescore-synth-voice-low-sharp.wav", "MuseScore General Synth Voice, D2 to A3, sharp" },
    { "musescore-synth-voice-high-sharp.wav", "MuseScore General Synth Voice, A4 to C6, sharp" },
};
const float shifts[] = { 12.0f, 7.0f, 4.0f, -5.0f, -12.0f };
constexpr double frameSeconds = 0.005;

/** A frame of the input where it has a clear pitch near the sung note, which the octave-safe
    estimator reads too. */
struct InputFrame
{
    size_t at = 0, note = 0;
    double hz = 0.0;
    bool settled = false;
};

std::vector<InputFrame> inputFrames (const dktest::Melody& m, int& framesInNotes)
{
    const double rate = m.options.sampleRate;
    std::vector<InputFrame> frames;
    framesInNotes = 0;
    for (size_t n = 0; n < m.notes.size(); ++n)
    {
        const auto& note = m.notes[n];
        const double nominal = 440.0 * std::pow (2.0, (note.writtenNote - 69.0) / 12.0);
        for (size_t c = note.start; c < note.end; c += (size_t) (frameSeconds * rate))
        {
            ++framesInNotes;
            const double hz = dktest::framePitch (m.samples, c, rate, nominal * 0.8, nominal * 1.25);
            if (hz <= 0.0)
                continue;
            // Where the last note's release still sounds under this one, the two may share
            // a longer period that the input itself reads at.
            const double own = dktest::octaveSafePitch (m.samples, c, rate, hz);
            if (own > 0.0 && std::abs (dktest::centsBetween (own, hz)) <= 50.0)
                frames.push_back ({ c, n, hz, c >= note.settled });
        }
    }
    return frames;
}

struct HarmonyTake
{
    int frames = 0, off = 0, longestRun = 0;
    double lowestDb = 0.0, highestDb = 0.0;

    double offShare() const { return frames > 0 ? (double) off / frames : 0.0; }
    double longestRunMs() const { return 1000.0 * frameSeconds * longestRun; }
};

HarmonyTake measureHarmony (const std::vector<float>& output, const dktest::Melody& m, const std::vector<InputFrame>& frames, int latency,
                            float shift)
{
    const double rate = m.options.sampleRate;
    HarmonyTake take;
    int run = 0;
    for (size_t k = 0; k < frames.size(); ++k)
    {
        const auto& frame = frames[k];
        if (k > 0 && frames[k - 1].note != frame.note)
            run = 0;
        const double target = frame.hz * std::pow (2.0, shift / 12.0);
        const double f = dktest::octaveSafePitch (output, frame.at + (size_t) latency, rate, target);
        const bool off = f <= 0.0 || std::abs (dktest::centsBetween (f, target)) > 50.0;
        ++take.frames;
        take.off += off ? 1 : 0;
        if (frame.settled)
        {
            run = off ? run + 1 : 0;
            take.longestRun = std::max (take.longestRun, run);
        }
    }
    const auto levels = dktest::noteLevels (output, m, latency, 0.1);
    take.lowestDb = *std::min_element (levels.begin(), levels.end());
    take.highestDb = *std::max_element (levels.begin(), levels.end());
    return take;
}

/** The corrected voice's settled frames within 10 cents of the written note: within, of frames. */
std::pair<int, int> correctedWithin (const std::vector<float>& output, const dktest::Melody& m, const std::vector<InputFrame>& frames,
                                     int latency)
{
    int within = 0, counted = 0;
    for (const auto& frame : frames)
    {
        if (! frame.settled)
            continue;
        const double written = 440.0 * std::pow (2.0, (m.notes[frame.note].writtenNote - 69.0) / 12.0);
        const double f = dktest::octaveSafePitch (output, frame.at + (size_t) latency, m.options.sampleRate, written);
        within += f > 0.0 && std::abs (dktest::centsBetween (f, written)) <= 10.0 ? 1 : 0;
        ++counted;
    }
    return { within, counted };
}

/** The figures of one shift over every file: frames off pooled, the worst file's share,
    the longest run, the level range. */
struct Pooled
{
    int frames = 0, off = 0, longestRun = 0;
    double worstShare = 0.0, lowestDb = 1.0e9, highestDb = -1.0e9;
    bool any = false;

    void add (const HarmonyTake& t)
    {
        any = true;
        frames += t.frames;
        off += t.off;
        longestRun = std::max (longestRun, t.longestRun);
        worstShare = std::max (worstShare, t.offShare());
        lowestDb = std::min (lowestDb, t.lowestDb);
        highestDb = std::max (highestDb, t.highestDb);
    }
};

void printTake (const HarmonyTake& t)
{
    std::printf (" | %5.1f %% %4.0f ms %+5.1f .. %+5.1f dB", 100.0 * t.offShare(), t.longestRunMs(), t.lowestDb, t.highestDb);
}

void printPooled (const Pooled& p)
{
    if (! p.any)
        return;
    std::printf (" | %5.1f %% (worst file %5.1f %%) %4.0f ms %+5.1f .. %+5.1f dB", 100.0 * p.off / std::max (1, p.frames), 100.0 * p.worstShare,
                 1000.0 * frameSeconds * p.longestRun, p.lowestDb, p.highestDb);
}

void heldOutVoices (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        // [mode or peer][shift]: 0 RealTime off, 1 on, 2 rubberband.
        Pooled pooled[3][std::size (shifts)];
        int correctedWithinAll[3] {}, correctedFrames[3] {};
        for (const auto& held : heldOutFiles)
        {
            const auto m = dktest::loadVoiceMelody (held.file);
            const double rate = m.options.sampleRate;
            int framesInNotes = 0;
            const auto frames = inputFrames (m, framesInNotes);
            std::printf ("\n== %s (%s): %d notes; %d of their %d frames have a clear input pitch\n", held.file, held.source,
                         (int) m.notes.size(), (int) frames.size(), framesInNotes);

            HarmonyTake takes[3][std::size (shifts)];
            bool rubberbandRan = false;
            for (size_t s = 0; s < std::size (shifts); ++s)
                if (const auto peer = dkbench::runRubberband (m.samples, rate, shifts[s]); peer.ok)
                {
                    takes[2][s] = measureHarmony (peer.output, m, frames, 0, shifts[s]);
                    pooled[2][s].add (takes[2][s]);
                    rubberbandRan = true;
                }
            std::pair<int, int> corrected[3] {};
            for (const bool realTime : { false, true })
            {
                std::vector<dktest::ShiftedVoice> voices { { 0.0f, true } };
                for (float shift : shifts)
                    voices.push_back ({ shift });
                const auto take = dktest::runShifterVoices (m.samples, rate, 64, voices, realTime, 0.0f);
                corrected[realTime ? 1 : 0] = correctedWithin (take.voices[0], m, frames, take.latency);
                for (size_t s = 0; s < std::size (shifts); ++s)
                {
                    takes[realTime ? 1 : 0][s] = measureHarmony (take.voices[s + 1], m, frames, take.latency, shifts[s]);
                    pooled[realTime ? 1 : 0][s].add (takes[realTime ? 1 : 0][s]);
                }
            }
            const auto fat1 = dkbench::runFat1 (m.samples, rate);
            if (fat1.ok)
                corrected[2] = correctedWithin (fat1.output, m, frames, fat1.latency);

            std::printf ("    corrected, settled frames within 10 c of the written note: RealTime off %5.1f %%, on %5.1f %%", 100.0 * corrected[0].first / std::max (1, corrected[0].second),
                         100.0 * corrected[1].first / std::max (1, corrected[1].second));
            if (fat1.ok)
                std::printf ("; fat1 %5.1f %%", 100.0 * corrected[2].first / std::max (1, corrected[2].second));
            std::printf ("\n");
            for (int who = 0; who < 3; ++who)
            {
                correctedWithinAll[who] += corrected[who].first;
                correctedFrames[who] += corrected[who].second;
            }
            std::printf ("    shift | RealTime off: > 50 c off, run, note levels | RealTime on%s\n",
                         rubberbandRan ? "                               | rubberband R3" : "");
            for (size_t s = 0; s < std::size (shifts); ++s)
            {
                std::printf ("     %+3.0f ", shifts[s]);
                for (int who = 0; who < (rubberbandRan ? 3 : 2); ++who)
                    printTake (takes[who][s]);
                std::printf ("\n");
            }
            std::fflush (stdout);
        }

        std::printf ("\n== all %d files: frames > 50 c off, the worst file's share, the longest run after a note settled,"
                     " note levels against the input\n",
                     (int) std::size (heldOutFiles));
        std::printf ("    corrected, settled frames within 10 c of the written note: RealTime off %5.1f %%, on %5.1f %%",
                     100.0 * correctedWithinAll[0] / std::max (1, correctedFrames[0]), 100.0 * correctedWithinAll[1] / std::max (1, correctedFrames[1]));
        if (correctedFrames[2] > 0)
            std::printf ("; fat1 %5.1f %%", 100.0 * correctedWithinAll[2] / correctedFrames[2]);
        std::printf ("\n    target: outside RealTime, no file above 5 %% for any shift and no run longer than 30 ms; with RealTime on,"
                     " +12 and +7 note levels within 1.5 dB of the input's\n");
        const char* const who[] = { "RealTime off", "RealTime on ", "rubberband  " };
        for (size_t s = 0; s < std::size (shifts); ++s)
            for (int w = 0; w < 3; ++w)
                if (pooled[w][s].any)
                {
                    std::printf ("     %+3.0f %s", shifts[s], who[w]);
                    printPooled (pooled[w][s]);
                    std::printf ("\n");
                }
    }
}
} // namespace

BENCHMARK (heldOutVoices)->Iterations (1)->Unit (benchmark::kSecond);
