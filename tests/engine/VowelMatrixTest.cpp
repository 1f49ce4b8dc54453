// SPDX-License-Identifier: GPL-3.0-or-later
// Fences harmonies and corrections an octave (or a twelfth) off on vowels whose 2nd or 3rd
// harmonic leads the spectrum, anywhere in the range, in both latency modes.
#include "support/ShifterRun.h"
#include "support/Vowels.h"
#include "support/SungNotes.h"
#include "support/VoiceFixtures.h"
#include "support/MelodyMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
const float harmonyShifts[] = { 12.0f, 7.0f, 4.0f, -5.0f, -12.0f };

/** The notes of one voice heard off, a line each (empty where none is). */
std::string offNotes (const std::vector<dktest::HeldNoteFigure>& figures, const dktest::FormantSet& set, const char* voice)
{
    std::string lines;
    for (const auto& f : figures)
    {
        if (! f.off())
            continue;
        int leading = 1;
        const double lead = dktest::harmonicLeadDb (set, 440.0 * std::pow (2.0, (f.note - 69) / 12.0), leading);
        char line[200];
        std::snprintf (line, sizeof line, "  %s, %s, note %d (harmonic %d leads by %.1f dB): settles at %.3f s, %d frames off after, median %.1f c\n",
                       set.name.c_str(), voice, f.note, leading, lead, f.settleSeconds, f.framesOffAfter, f.medianCents);
        lines += line;
    }
    return lines;
}

/** A vowel held on from, then a leap up an octave at leapSeconds, the last note's release
    falling under the new one as a sampled voice's does (-30 dB in 0.23 s): both notes' waves
    repeat at the last note's period there, and only the new one at its own. */
dktest::Melody octaveLeapUnderRelease (const dktest::FormantSet& set, int from, double leapSeconds = 0.8)
{
    const double rate = 48000.0, fallDbPerSecond = 130.0;
    const auto last = dktest::makeVowelNotes (set, { from }, 0.0, leapSeconds + 0.4, 0.2);
    const auto next = dktest::makeVowelNotes (set, { from + 12 }, 0.0, 0.6, leapSeconds);
    const auto leap = (size_t) (leapSeconds * rate);
    auto m = last;
    m.samples.assign (std::max (last.samples.size(), next.samples.size()), 0.0f);
    m.pitchHz.assign (m.samples.size(), 0.0);
    for (size_t i = 0; i < m.samples.size(); ++i)
    {
        const double release = i < leap ? 1.0 : std::pow (10.0, -fallDbPerSecond * (double) (i - leap) / rate / 20.0);
        const float lastSample = i < last.samples.size() ? last.samples[i] : 0.0f;
        const float nextSample = i < next.samples.size() ? next.samples[i] : 0.0f;
        m.samples[i] = (float) release * lastSample + nextSample;
        m.pitchHz[i] = i < leap ? last.pitchHz[i] : i < next.pitchHz.size() ? next.pitchHz[i]
                                                                            : 0.0;
    }
    m.notes.front().end = leap;
    m.notes.push_back (next.notes.front());
    return m;
}

/** The most 10 ms frames in a row, from the new note's onset on, in which the input is heard
    at the new note and the voice is more than 50 cents off it shifted. */
int longestOffWhereTheInputIsOnTheNote (const dktest::Melody& m, const std::vector<float>& voice, int latency, double shift)
{
    const double rate = m.options.sampleRate;
    const auto& note = m.notes.back();
    const double sungHz = m.pitchHz[note.settled + (size_t) (0.1 * rate)];
    const double targetHz = sungHz * std::pow (2.0, shift / 12.0);
    const auto hop = (size_t) (0.01 * rate), edge = (size_t) (0.015 * rate);
    int run = 0, longest = 0;
    for (size_t c = note.settled + edge; c + edge <= note.end; c += hop)
    {
        const double heard = dktest::octaveSafePitch (m.samples, c, rate, sungHz);
        if (! (heard > 0.0 && std::abs (dktest::centsBetween (heard, sungHz)) <= 50.0))
        {
            run = 0;
            continue;
        }
        const double f = dktest::octaveSafePitch (voice, c + (size_t) latency, rate, targetHz);
        run = f > 0.0 && std::abs (dktest::centsBetween (f, targetHz)) <= 50.0 ? 0 : run + 1;
        longest = std::max (longest, run);
    }
    return longest;
}

/** A vowel held at fromNote for 0.3 s, then gliding at semitonesPerSecond for glideSeconds
    and held where the glide ends, as a spoken syllable's pitch moves: harmonics through the
    formant set, weighed again every 32 samples as they move under the formants. pitchHz
    holds the sung pitch per sample. */
dktest::Melody vowelGlide (const dktest::FormantSet& set, int fromNote, double semitonesPerSecond, double glideSeconds)
{
    const double rate = 48000.0, holdSeconds = 0.3, endSeconds = 0.3;
    dktest::Melody m;
    m.options.sampleRate = rate;
    const auto length = (size_t) ((holdSeconds + glideSeconds + endSeconds) * rate);
    const double fromHz = 440.0 * std::pow (2.0, (fromNote - 69.0) / 12.0);
    std::vector<double> weights, phases;
    double phase = 0.0, norm = 1.0;
    for (size_t i = 0; i < length; ++i)
    {
        const double t = (double) i / rate;
        const double f0 = fromHz * std::pow (2.0, semitonesPerSecond * std::clamp (t - holdSeconds, 0.0, glideSeconds) / 12.0);
        if (i % 32 == 0)
        {
            const int count = std::max (1, (int) (5000.0 / f0));
            weights.assign ((size_t) count + 1, 0.0);
            phases.assign ((size_t) count + 1, 0.0);
            norm = 0.0;
            for (int k = 1; k <= count; ++k)
            {
                const auto h = set.response (f0 * k) / (double) k;
                weights[(size_t) k] = std::abs (h);
                phases[(size_t) k] = std::arg (h);
                norm += std::abs (h);
            }
        }
        double s = 0.0;
        for (size_t k = 1; k < weights.size(); ++k)
            s += weights[k] * std::sin ((double) k * phase + phases[k]);
        const double ramp = std::min ({ 1.0, t / 0.02, (double) (length - i) / (0.03 * rate) });
        m.samples.push_back ((float) (0.9 * ramp * ramp * s / norm));
        m.pitchHz.push_back (f0);
        phase = std::fmod (phase + dktest::twoPi * f0 / rate, dktest::twoPi);
    }
    return m;
}
} // namespace

TEST (VowelMatrix, TheFrameEstimatorHearsEveryVowelAtItsSungPitch)
{
    // The measure itself must not mistake a vowel whose 2nd harmonic leads for its octave.
    for (const auto& set : dktest::vowelFormantSets())
    {
        const auto m = dktest::makeVowelNotes (set, dktest::vowelNotes (set));
        for (const auto& f : dktest::heldNoteFigures (m.samples, m, 0, 0.0, false))
            EXPECT_EQ (f.framesOffAfter, 0) << set.name << " note " << f.note;
    }
}

TEST (VowelMatrix, NoHarmonyIsOffOnceSettled)
{
    // A rule that took a part of the period wherever the input repeated well enough there put
    // every harmony of an /a/ from F#4 to C5 an octave off, for whole notes.
    for (bool realTime : { false, true })
        for (const auto& set : dktest::vowelFormantSets())
        {
            const auto m = dktest::makeVowelNotes (set, dktest::vowelNotes (set));
            std::vector<dktest::ShiftedVoice> voices;
            for (float s : harmonyShifts)
                voices.push_back ({ s });
            const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, realTime ? 37 : 512, voices, realTime, 0.0f);
            std::string off;
            for (size_t v = 0; v < voices.size(); ++v)
            {
                char voice[40];
                std::snprintf (voice, sizeof voice, "%+.0f%s", harmonyShifts[v], realTime ? " in real time" : "");
                off += offNotes (dktest::heldNoteFigures (take.voices[v], m, take.latency, harmonyShifts[v], false), set, voice);
            }
            EXPECT_TRUE (off.empty()) << "off:\n"
                                      << off;
        }
}

TEST (VowelMatrix, CorrectedVowelsSettleOnEveryNote)
{
    // Sung 35 cents sharp, a corrected /a/ on A4 stalled at +23 cents; 30 cents flat, it went
    // to -80 cents, the wrong way.
    for (bool realTime : { false, true })
        for (const auto& set : dktest::vowelFormantSets())
            for (double cents : { 35.0, -30.0 })
            {
                const auto m = dktest::makeVowelNotes (set, dktest::vowelNotes (set), cents);
                const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, { { 0.0f, true } }, realTime, 0.0f);
                char voice[60];
                std::snprintf (voice, sizeof voice, "corrected, sung %+.0f c%s", cents, realTime ? " in real time" : "");
                const auto off = offNotes (dktest::heldNoteFigures (take.voices[0], m, take.latency, 0.0, true), set, voice);
                EXPECT_TRUE (off.empty()) << "off:\n"
                                          << off;
            }
}

TEST (VowelMatrix, HarmoniesFollowAnOctaveLeapUnderTheLastNotesRelease)
{
    // A wave that leaps up an octave repeats at the last note's period too, and the tracker
    // agrees with that period until it leaves the last note a window later: the period
    // followed from mark to mark was kept, and every voice stayed an octave off for 60 to
    // 200 ms after the input was heard at the new note. The voices may follow it a few
    // frames late (the measure hears the new note as soon as it repeats nearly as clearly at
    // its period as at the last note's, the shifter once the last note's fundamental is gone).
    for (bool realTime : { false, true })
        for (const auto& set : dktest::vowelFormantSets())
        {
            const auto notes = dktest::vowelNotes (set);
            std::string off;
            for (size_t k = 0; k < notes.size() && notes[k] + 12 <= notes.back(); k += 2)
            {
                const auto m = octaveLeapUnderRelease (set, notes[k]);
                std::vector<dktest::ShiftedVoice> voices;
                for (float s : harmonyShifts)
                    voices.push_back ({ s });
                const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, realTime ? 37 : 512, voices, realTime, 0.0f);
                for (size_t v = 0; v < voices.size(); ++v)
                {
                    const int longest = longestOffWhereTheInputIsOnTheNote (m, take.voices[v], take.latency, harmonyShifts[v]);
                    if (longest > 4)
                        off += "  " + set.name + ", " + std::to_string (notes[k]) + " to " + std::to_string (notes[k] + 12) + ", shift "
                               + std::to_string ((int) harmonyShifts[v]) + ": " + std::to_string (longest) + " frames off in a row\n";
                }
            }
            EXPECT_TRUE (off.empty()) << (realTime ? "in real time, " : "") << "off:\n"
                                      << off;
        }
}

TEST (VowelMatrix, ARealTimeOctaveUpFollowsAGlide)
{
    // In real time an octave up's grains are cut around the input's crests and spaced by the
    // period the crests are followed at, so that spacing alone sets the voice's pitch. That
    // period was steadied over about four marks, and a syllable's glide left the voice a
    // quarter to a whole semitone behind (flat on a rise, sharp on a fall) for as long as it
    // moved. The period a mark measures is that of the input before it, so the voice may
    // still trail by a period or two. Every 5 ms frame from the glide's start to 0.1 s after
    // it ends, against the sung pitch shifted: those more than 50 cents off.
    struct Glide
    {
        const char* set;
        int fromNote;
        double semitonesPerSecond;
    };
    const Glide glides[] = { { "male a", 45, 20.0 }, { "male a", 53, -20.0 }, { "male u", 43, 15.0 }, { "female a", 57, -15.0 } };
    for (const auto& g : glides)
    {
        const auto& set = *std::find_if (dktest::vowelFormantSets().begin(), dktest::vowelFormantSets().end(),
                                         [&] (const dktest::FormantSet& s) { return s.name == g.set; });
        const double glideSeconds = 0.4;
        const auto m = vowelGlide (set, g.fromNote, g.semitonesPerSecond, glideSeconds);
        const double rate = m.options.sampleRate;
        const auto take = dktest::runShifterVoices (m.samples, rate, 64, { { 12.0f } }, true, 0.0f);
        int frames = 0, off = 0;
        for (auto c = (size_t) (0.3 * rate); c < (size_t) ((0.4 + glideSeconds) * rate); c += (size_t) (0.005 * rate))
        {
            const double target = 2.0 * m.pitchHz[c];
            const double f = dktest::framePitch (take.voices[0], c + (size_t) take.latency, rate, target * 0.7, target * 1.42, 0.6);
            ++frames;
            off += f > 0.0 && std::abs (dktest::centsBetween (f, target)) <= 50.0 ? 0 : 1;
        }
        EXPECT_LE (off, frames / 10) << g.set << " from " << g.fromNote << ", " << g.semitonesPerSecond << " semitones a second: " << off
                                     << " of " << frames << " frames more than 50 cents off";
    }
}
