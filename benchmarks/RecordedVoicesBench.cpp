// SPDX-License-Identifier: GPL-3.0-or-later
// What the voices make of recorded voices (the sampled sung melodies and spoken words of
// tests/data/voices), printed beside the targets for both latency modes, and beside x42's
// fat1 (corrected) and rubberband R3 (harmonies) when they are installed (Debian packages
// x42-plugins and rubberband-cli; the rows are left out without them). Measured with the
// tests' own pitch estimator. Run on demand: dk_benchmarks --benchmark_filter=recordedVoice
//
// Roughness: per note, over its core (from 100 ms after the onset to 50 ms before its end)
// under one Hann window, the spectral energy between 0.5 f0 and 8 kHz that lies further than
// max (8 Hz, 1.5 % of the harmonic's frequency) from every harmonic of the note's expected f0,
// relative to all the energy in that range, in dB; the median over the notes. The expected
// f0 is the written note for a corrected voice, and the input's own pitch over the core
// (shifted by the interval) for the input and the harmonies.
//
// Outside real time it also prints where the harmonies go off: how many of the input's
// frames have a clear pitch at the sung note, how the voiced marks were placed (by the
// input's repeating lag or on its pulses, how many lie within 6 % of the sung period, how
// many jump from the last mark's spacing), and each voice's off frames where the marks
// around the frame lie at the input's period and where they do not.
//
// Where the input has no pitch, each harmony's level against the input's is printed over
// 10 ms frames and over the same frames widened by half the longest period the voice sings
// (see tests/support/UnvoicedLevels.h); first, the same measure on steady vowels, where the
// input has a pitch throughout, gives the bound the grains themselves set on it.
#include "PeerRuns.h"
#include "support/MelodyMeasure.h"
#include "support/ShifterRun.h"
#include "support/SungNotes.h"
#include "support/UnvoicedLevels.h"
#include "support/VoiceFixtures.h"
#include "support/Vowels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
const char* const melodies[] = { "oohs-in-tune.wav", "oohs-sharp.wav", "aahs-sharp.wav" };
const char* const speech[] = { "speech-front-center.wav", "speech-rear-left.wav", "speech-side-right.wav" };
const float shifts[] = { 12.0f, 7.0f, 4.0f, -5.0f, -12.0f };

/** How far the grain rule lets a down-shifted voice's peaks rise: grains further apart
    than the two periods they span make up the gaps' mean power with sqrt (spacing / period). */
double downShiftRiseDb (float shift)
{
    return shift < 0.0f ? -10.0 * std::log10 (std::pow (2.0, shift / 12.0)) : 0.0;
}

void printLevels (const char* who, const std::vector<float>& output, const dktest::Melody& m, int latency, float shift, bool corrected)
{
    auto levels = dktest::noteLevels (output, m, latency, 0.1);
    std::sort (levels.begin(), levels.end());
    const auto rise = dktest::levelRise (output, m, latency);
    const auto offsets = dktest::noteOffsets (output, m, latency, 0.1);
    std::printf ("    %-10s %+3.0f%s level per note %+5.2f .. %+5.2f dB (median %+5.2f), target within +-1.5 dB; offset <= %+6.1f dB;"
                 " peak %+5.2f dB over the note's input peak%s; %3d frames > 3 dB over the input's; peak %.3f (< 1)\n",
                 who, shift, corrected ? "c" : " ", levels.front(), levels.back(), dktest::median (levels),
                 *std::max_element (offsets.begin(), offsets.end()), rise.worstPeak, corrected ? " (target <= 1.5)" : shift < 0.0f ? (" (grain rule " + std::to_string (downShiftRiseDb (shift)).substr (0, 4) + ")").c_str()
                                                                                                                                   : "",
                 rise.over, rise.peak);
}

void printHarmony (const char* who, const std::vector<float>& output, const dktest::Melody& m, int latency, float shift, bool realTime)
{
    const auto h = dktest::harmonyFigures (output, m, latency, shift);
    std::printf ("    %-10s %+3.0f  %5.2f %% of %d frames > 50 c off, median %4.1f c   target%s <= 0.5 %%, <= 2 c\n", who, shift,
                 100.0 * h.offShare(), h.frames, h.medianCents, realTime ? " (outside RealTime)" : "");
}

/** A corrected voice's frames more than 50 c from the written note inside notes, from 60 ms
    after each note settles, beside the input's own, and the longest run of them in a note
    whose input stays within 50 c of it. */
void printOffNote (const char* who, const std::vector<float>& output, const dktest::Melody& m, int latency)
{
    const auto f = dktest::offNoteFigures (output, m, latency, 0.06);
    std::printf ("    %-10s  0c %3d of %d frames > 50 c off (input %d, target <= the input's); longest run on notes the input"
                 " keeps within 50 c: %d (target < 2)\n",
                 who, f.outputOff, f.frames, f.inputOff, f.longestRunOnSteadyInput);
}

void printRoughness (const char* who, const std::vector<float>& output, const dktest::Melody& m, int latency, float shift, bool corrected,
                     const char* target)
{
    std::printf ("    %-10s %+3.0f%s roughness %6.1f dB   %s\n", who, shift, corrected ? "c" : " ",
                 dktest::roughnessDb (output, m, latency, shift, corrected), target);
}

/** Half the longest period a voice shifted by shift semitones sings from the fixtures' lowest
    notes (D2; C2 leaves room), samples: how far a no-pitch frame is widened either side. */
size_t halfLongestPeriod (float shift, double rate)
{
    return (size_t) (0.5 * rate / 65.41 * std::pow (2.0, -shift / 12.0));
}

/** Each harmony's level where the input has no pitch, against the input's (see the top), over
    10 ms frames and over the frames widened by half the longest period the voice sings. */
void printUnvoiced (const std::vector<float>& input, double rate, const dktest::ShifterTake& take, const std::vector<dktest::ShiftedVoice>& voices)
{
    for (size_t v = 0; v < voices.size(); ++v)
    {
        if (voices[v].corrected)
            continue;
        const auto widen = halfLongestPeriod (voices[v].pitch, rate);
        const auto f = dktest::unvoicedLevels (take.voices[v], input, rate, take.latency, widen);
        std::printf ("    no pitch   %+3.0f  %3d frames > -40 dBFS: worst %+6.1f dB at %.2f s, %2d > 3 dB under, %2d > 3 dB over"
                     " (target all within 3 dB); widened by %4.1f ms: worst %+5.1f dB at %.2f s, %2d > 3 dB under\n",
                     voices[v].pitch, f.frames, f.lowest, (double) f.lowestAt / rate, f.under, f.over, 1000.0 * (double) widen / rate,
                     f.widenedLowest, (double) f.widenedLowestAt / rate, f.widenedUnder);
    }
}

/** The bound the grains set on those figures: on steady vowels, where every frame has a pitch
    and the marks follow it, each harmony's 10 ms frames against the input's from 0.2 s into
    the note to 0.2 s before its end, and the same frames widened as above. */
void printSteadyVowelBound()
{
    const double rate = 48000.0;
    const auto frame = (size_t) (0.01 * rate);
    std::vector<dktest::ShiftedVoice> voices;
    for (float shift : shifts)
        voices.push_back ({ shift });
    std::printf ("\n== steady vowels (male \"a\"), 10 ms frames against the input's: the grains' own bound\n");
    for (const bool realTime : { false, true })
        for (const int note : { 38, 40, 45, 50, 57 })
        {
            const auto m = dktest::makeVowelNotes (dktest::vowelFormantSets()[0], { note }, 0.0, 0.8, 0.1);
            const auto take = dktest::runShifterVoices (m.samples, rate, 64, voices, realTime, 0.0f);
            std::printf ("    RealTime %-3s note %d:", realTime ? "on" : "off", note);
            for (size_t v = 0; v < voices.size(); ++v)
            {
                const auto widen = halfLongestPeriod (voices[v].pitch, rate);
                double lowest = 0.0, widenedLowest = 0.0;
                int under = 0, frames = 0;
                for (size_t c = m.notes[0].start + 2 * 10 * frame; c + 2 * 10 * frame < m.notes[0].end; c += frame, ++frames)
                {
                    const double db = dktest::levelAgainstInput (take.voices[v], m.samples, c, c + frame, take.latency);
                    under += db < -3.0 ? 1 : 0;
                    lowest = std::min (lowest, db);
                    widenedLowest = std::min (widenedLowest, dktest::levelAgainstInput (take.voices[v], m.samples, c - widen, c + frame + widen, take.latency));
                }
                std::printf ("  %+3.0f %2d of %d under, worst %+5.1f (widened %+4.1f)", voices[v].pitch, under, frames, lowest, widenedLowest);
            }
            std::printf (" dB\n");
        }
}

/** One voiced mark, final: where it lies in the input, its period (the spacing the voices
    take in Transpose mode), and whether it was counted by the input's repeating lag (the
    smooth-wave path) rather than found on a pulse. */
struct PlacedMark
{
    long at = 0;
    double period = 0.0;
    bool byLag = false;
};

std::vector<PlacedMark> placedMarks (const std::vector<float>& input, double rate)
{
    dktest::BareShifter shifter;
    shifter.prepare (1, rate);
    PitchShifterPSOLAParameters<dktest::NoVoicePostParameters> records;
    dktest::setUpVoices (shifter, records, { { 7.0f } }, 0.0f);
    std::vector<PlacedMark> placed;
    std::vector<float> block (64);
    for (size_t pos = 0; pos + block.size() <= input.size(); pos += block.size())
    {
        std::copy (input.begin() + (long) pos, input.begin() + (long) (pos + block.size()), block.begin());
        float* channels[] = { block.data() };
        shifter.process (channels, 1, (int) block.size(), records);
        // A mark's period is final once the next mark is placed; positions are read
        // positions, the input's delayed by the read delay.
        const auto& marks = shifter.getMarks();
        for (size_t k = 0; k + 1 < marks.size(); ++k)
            if (marks[k].voiced && marks[k + 1].voiced && marks[k].position < 0 && marks[k].position >= -(int) block.size())
                placed.push_back ({ (long) (pos + block.size()) + marks[k].position - shifter.readDelay(), marks[k].pitchPeriod(), marks[k].estimate.source != PeriodEstimate::Source::pulses });
    }
    return placed;
}

/** Where a melody's harmony frames go off pitch, outside real time: the input frames that
    have a clear pitch at the sung note, the voiced marks counted by the input's lag or on
    its pulses, the marks spaced within 6 % of the sung period and those jumping to under
    0.6 or over 1.7 times the last mark's spacing; and per voice, the frames more than 50 c
    off where every mark around the frame lies at the input's period, and elsewhere. */
void printWhereOff (const dktest::Melody& m, const std::vector<dktest::ShiftedVoice>& voices, const dktest::ShifterTake& take)
{
    const double rate = m.options.sampleRate;
    const auto marks = placedMarks (m.samples, rate);
    int inNotes = 0, atSung = 0, byLag = 0, jumps = 0;
    for (size_t k = 0; k < marks.size(); ++k)
    {
        byLag += marks[k].byLag ? 1 : 0;
        if (k > 0 && marks[k].at - marks[k - 1].at < 2 * (long) marks[k - 1].period + 2)
        {
            const double r = marks[k].period / marks[k - 1].period;
            jumps += r > 1.7 || r < 0.6 ? 1 : 0;
        }
        for (const auto& note : m.notes)
            if (marks[k].at >= (long) note.start && marks[k].at < (long) note.end)
            {
                ++inNotes;
                atSung += std::abs (marks[k].period * m.pitchHz[(size_t) marks[k].at] / rate - 1.0) < 0.06 ? 1 : 0;
            }
    }
    const auto hop = (size_t) (0.005 * rate);
    int frames = 0, clear = 0;
    std::vector<bool> frameAtPeriod;
    std::vector<double> frameHz;
    std::vector<size_t> frameAt;
    for (const auto& note : m.notes)
    {
        const double nominal = 440.0 * std::pow (2.0, (note.writtenNote - 69.0) / 12.0);
        for (size_t c = note.start; c < note.end; c += hop, ++frames)
        {
            const double hz = dktest::framePitch (m.samples, c, rate, nominal * 0.8, nominal * 1.25);
            if (hz <= 0.0)
                continue;
            ++clear;
            const double period = rate / hz;
            bool right = true, any = false;
            for (const auto& mark : marks)
                if (std::abs ((double) (mark.at - (long) c)) <= std::max (period, 120.0))
                {
                    any = true;
                    right = right && std::abs (mark.period / period - 1.0) < 0.06;
                }
            frameAtPeriod.push_back (any && right);
            frameHz.push_back (hz);
            frameAt.push_back (c);
        }
    }
    std::printf ("    marks      %d %% of frames clear at the sung note; %d voiced marks, %d %% by the input's lag, %d %% on pulses;"
                 " %d %% within 6 %% of the sung period; %d %% jump from the last\n",
                 100 * clear / std::max (1, frames), (int) marks.size(), (int) (100 * byLag / std::max<size_t> (1, marks.size())),
                 (int) (100 * (marks.size() - (size_t) byLag) / std::max<size_t> (1, marks.size())), 100 * atSung / std::max (1, inNotes),
                 (int) (100 * jumps / std::max<size_t> (1, marks.size())));
    for (size_t v = 0; v < voices.size(); ++v)
    {
        if (voices[v].corrected)
            continue;
        int off[2] {}, count[2] {};
        for (size_t i = 0; i < frameAt.size(); ++i)
        {
            const double target = frameHz[i] * std::pow (2.0, voices[v].pitch / 12.0);
            const double f = dktest::framePitch (take.voices[v], frameAt[i] + (size_t) take.latency, rate, target * 0.7, target * 1.42, 0.6);
            const int group = frameAtPeriod[i] ? 0 : 1;
            ++count[group];
            off[group] += f <= 0.0 || std::abs (dktest::centsBetween (f, target)) > 50.0 ? 1 : 0;
        }
        std::printf ("    where off %+3.0f  marks at the input's period: %d of %d frames off; elsewhere: %d of %d\n", voices[v].pitch, off[0],
                     count[0], off[1], count[1]);
    }
}

void recordedVoiceFigures (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        printSteadyVowelBound();
        for (const char* file : melodies)
        {
            const auto m = dktest::loadVoiceMelody (file);
            const double rate = m.options.sampleRate;
            std::printf ("\n== %s\n", file);
            printRoughness ("input", m.samples, m, 0, 0.0f, false, "");
            const auto fat1 = dkbench::runFat1 (m.samples, rate);
            if (fat1.ok)
            {
                printLevels ("fat1", fat1.output, m, fat1.latency, 0.0f, true);
                printOffNote ("fat1", fat1.output, m, fat1.latency);
                printRoughness ("fat1", fat1.output, m, fat1.latency, 0.0f, true, "");
            }
            std::vector<dkbench::Peer> rubberband;
            for (float shift : shifts)
                rubberband.push_back (dkbench::runRubberband (m.samples, rate, shift));
            for (size_t k = 0; k < rubberband.size(); ++k)
                if (rubberband[k].ok)
                {
                    printLevels ("rubberband", rubberband[k].output, m, 0, shifts[k], false);
                    printHarmony ("rubberband", rubberband[k].output, m, 0, shifts[k], false);
                    printRoughness ("rubberband", rubberband[k].output, m, 0, shifts[k], false, "");
                }
            for (const bool realTime : { false, true })
            {
                std::printf ("  -- RealTime %s, speed 0, blocks of 64\n", realTime ? "on" : "off");
                std::vector<dktest::ShiftedVoice> voices { { 0.0f, true } };
                for (float shift : shifts)
                    voices.push_back ({ shift });
                const auto take = dktest::runShifterVoices (m.samples, rate, 64, voices, realTime, 0.0f);
                for (size_t v = 0; v < voices.size(); ++v)
                    printLevels ("ours", take.voices[v], m, take.latency, voices[v].pitch, voices[v].corrected);
                printOffNote ("ours", take.voices[0], m, take.latency);
                for (size_t v = 1; v < voices.size(); ++v)
                    printHarmony ("ours", take.voices[v], m, take.latency, voices[v].pitch, realTime);
                for (size_t v = 0; v < voices.size(); ++v)
                    printRoughness ("ours", take.voices[v], m, take.latency, voices[v].pitch, voices[v].corrected,
                                    v == 0 ? "target within 4 dB of fat1's, no rougher than RealTime on"
                                           : "target within 4 dB of rubberband's, no rougher than RealTime on");
                printUnvoiced (m.samples, rate, take, voices);
                if (! realTime)
                    printWhereOff (m, voices, take);
            }
        }
        for (const char* file : speech)
        {
            double rate = 0.0;
            const auto x = dktest::loadSpeech (file, rate);
            std::printf ("\n== %s, +7 uncorrected\n", file);
            const auto marks = placedMarks (x, rate);
            const auto byLag = std::count_if (marks.begin(), marks.end(), [] (const PlacedMark& mark) { return mark.byLag; });
            std::printf ("    marks: %d voiced, %d %% by the input's lag, %d %% on pulses\n", (int) marks.size(),
                         (int) (100 * byLag / std::max<long> (1, (long) marks.size())),
                         (int) (100 * ((long) marks.size() - byLag) / std::max<long> (1, (long) marks.size())));
            const auto rubberband = dkbench::runRubberband (x, rate, 7.0f);
            if (rubberband.ok)
            {
                const auto h = dktest::speechHarmonyFigures (rubberband.output, x, rate, 0, 7.0);
                std::printf ("    rubberband: %d voiced frames, %5.1f %% within 10 c, %d consecutive pairs near the input's pitch\n", h.frames,
                             100.0 * h.withinShare(), h.nearInputPairs);
            }
            for (const bool realTime : { false, true })
            {
                const auto take = dktest::runShifterVoices (x, rate, 64, { { 7.0f } }, realTime, 0.0f);
                const auto h = dktest::speechHarmonyFigures (take.voices[0], x, rate, take.latency, 7.0);
                std::printf ("    ours, RealTime %-3s: %d voiced frames, %5.1f %% within 10 c (target >= 75 %%), %d consecutive pairs near the input's pitch (target 0)\n",
                             realTime ? "on" : "off", h.frames, 100.0 * h.withinShare(), h.nearInputPairs);
            }
            // The octave up leans on the grains' spacing alone, so a glide shows first there.
            const auto rubberbandUp = dkbench::runRubberband (x, rate, 12.0f);
            if (rubberbandUp.ok)
            {
                const auto h = dktest::speechHarmonyFigures (rubberbandUp.output, x, rate, 0, 12.0);
                std::printf ("    +12 rubberband: %5.1f %% of voiced frames > 50 c off, median %5.1f c\n", 100.0 * h.offShare(), h.medianCents);
            }
            for (const bool realTime : { false, true })
            {
                const auto take = dktest::runShifterVoices (x, rate, 64, { { 12.0f } }, realTime, 0.0f);
                const auto h = dktest::speechHarmonyFigures (take.voices[0], x, rate, take.latency, 12.0);
                std::printf ("    +12 ours, RealTime %-3s: %5.1f %% of voiced frames > 50 c off (target <= 5 %%), median %5.1f c\n",
                             realTime ? "on" : "off", 100.0 * h.offShare(), h.medianCents);
            }
            std::vector<dktest::ShiftedVoice> harmonies;
            for (float shift : shifts)
                harmonies.push_back ({ shift });
            for (const bool realTime : { false, true })
            {
                std::printf ("  -- RealTime %s, every harmony, blocks of 64\n", realTime ? "on" : "off");
                printUnvoiced (x, rate, dktest::runShifterVoices (x, rate, 64, harmonies, realTime, 0.0f), harmonies);
            }
        }
    }
}
} // namespace

BENCHMARK (recordedVoiceFigures)->Iterations (1)->Unit (benchmark::kSecond);
