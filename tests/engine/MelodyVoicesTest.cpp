// SPDX-License-Identifier: GPL-3.0-or-later
// Fences voices that leave a sung melody uncorrected, settle late on its notes, make its vibrato worse, or lose its level.
#include "engine/pitch/AnalysisWindow.h"
#include "support/MelodyMeasure.h"
#include "support/ShifterRun.h"
#include "support/VoiceFixtures.h"
#include "support/Vowels.h"

#include <gtest/gtest.h>

#include <functional>

#include <random>

namespace
{
const std::vector<int> cMajor { 0, 2, 4, 5, 7, 9, 11 };

const dktest::Melody& melody()
{
    static const auto sung = dktest::makeMelody();
    return sung;
}

const dktest::Melody& settlingNotes()
{
    static const auto sung = dktest::makeSettlingMelody();
    return sung;
}

/** A held tone of harmonics (amplitude and phase in turns, from the first). */
struct HeldTone
{
    const char* name;
    double hz;
    std::vector<std::pair<double, double>> harmonics;
};

/** Each real-time voice's level against the held tone's (dB, offsets left out), over the
    tone's middle. */
std::vector<double> realTimeHeldLevels (const HeldTone& tone, const std::vector<dktest::ShiftedVoice>& shifts)
{
    const double rate = 48000.0;
    const auto length = (size_t) (1.2 * rate);
    std::vector<float> x (length, 0.0f);
    for (size_t i = 0; i < length; ++i)
    {
        double v = 0.0;
        for (size_t h = 0; h < tone.harmonics.size(); ++h)
            v += tone.harmonics[h].first
                 * std::cos (2.0 * 3.141592653589793 * (tone.hz * (double) (h + 1) * (double) i / rate + tone.harmonics[h].second));
        x[i] = (float) (0.3 * v);
    }
    const auto take = dktest::runShifterVoices (x, rate, 64, shifts, true, 0.0f);
    const size_t from = (size_t) (0.4 * rate), end = length - (size_t) (0.05 * rate);
    const double in = dktest::heldPower (x.data(), x.size(), from, end).power;
    std::vector<double> levels;
    for (const auto& voice : take.voices)
        levels.push_back (10.0 * std::log10 (dktest::heldPower (voice.data(), length, from, end, (size_t) take.latency).power / in));
    return levels;
}

/** The melody's first phrase alone, after offset samples of silence. */
dktest::Melody firstPhraseAfter (const dktest::Melody& sung, size_t offset)
{
    auto phrase = sung;
    const size_t end = sung.notes.front().end + (size_t) (0.05 * sung.options.sampleRate);
    phrase.samples.assign (offset, 0.0f);
    phrase.samples.insert (phrase.samples.end(), sung.samples.begin(), sung.samples.begin() + (std::ptrdiff_t) end);
    phrase.pitchHz.assign (offset, 0.0);
    phrase.pitchHz.insert (phrase.pitchHz.end(), sung.pitchHz.begin(), sung.pitchHz.begin() + (std::ptrdiff_t) end);
    phrase.notes.resize (1);
    auto& note = phrase.notes.front();
    note.start += offset;
    note.settled += offset;
    note.end += offset;
    return phrase;
}
/** The longest run of 5 ms frames more than 50 cents off in one voice of a take rendered from
    whole's samples from..to, counted once each note has settled, in frames where the input has
    a clear pitch at its note. Notes not rendered to their end in the cut are left out. */
struct WrongRun
{
    int frames = 0, longest = 0;
    double endSeconds = 0.0;
};

WrongRun longestWrongRun (const dktest::Melody& whole, size_t from, size_t to, const std::vector<float>& input, const std::vector<float>& voice,
                          int latency, float shift)
{
    const double rate = whole.options.sampleRate;
    const auto window = (size_t) analysisWindowLength (rate);
    WrongRun wrong;
    for (const auto& note : whole.notes)
    {
        if (note.start < from || note.end + (size_t) latency + window > to)
            continue;
        const double nominal = 440.0 * std::pow (2.0, (note.writtenNote - 69.0) / 12.0);
        int run = 0;
        for (size_t c = note.settled - from; c < note.end - from; c += (size_t) (0.005 * rate))
        {
            const double hz = dktest::framePitch (input, c, rate, nominal * 0.8, nominal * 1.25);
            if (! (hz > 0.0) || std::abs (dktest::centsBetween (dktest::octaveSafePitch (input, c, rate, hz), hz)) > 50.0)
                continue;
            const double target = hz * std::pow (2.0, shift / 12.0);
            const double found = dktest::octaveSafePitch (voice, c + (size_t) latency, rate, target);
            ++wrong.frames;
            run = ! (found > 0.0) || std::abs (dktest::centsBetween (found, target)) > 50.0 ? run + 1 : 0;
            if (run > wrong.longest)
            {
                wrong.longest = run;
                wrong.endSeconds = (double) (c + from) / rate;
            }
        }
    }
    return wrong;
}
} // namespace

TEST (MelodyVoices, ACorrectedMelodyLiesOnTheScale)
{
    // Every note sung 35 cents sharp with a vibrato of 20 cents either side: the peaks
    // reach past the midpoint to the next semitone, and a jittery period's pitch strays
    // further, yet the voice stays on each written note from 30 ms after its glide.
    const auto& m = melody();
    struct Case
    {
        const char* scale;
        std::vector<int> degrees;
    };
    const Case scales[] = { { "Chromatic", {} }, { "Major", cMajor } };
    for (const auto& scale : scales)
        for (int block : { 64, 512, 4096 })
        {
            const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, block, { { 0.0f, true } }, false, 0.0f, scale.scale);
            const auto figures = dktest::scaleFigures (take.voices[0], m, take.latency, scale.degrees);
            EXPECT_GT (figures.frames, 1000);
            EXPECT_GE (figures.fraction(), 0.92) << scale.scale << ", blocks of " << block;
            EXPECT_LT (figures.medianCents, 5.0) << scale.scale << ", blocks of " << block;
        }
}

TEST (MelodyVoices, ShiftedNotesKeepTheInputsLevel)
{
    // An up-shifted grain is shorter than the period it is cut from and centred on its
    // pulse: on a voice whose energy gathers around the pulse it came out louder than the
    // input, by how much depending on the note. In real time an octave up's grains were
    // read from wherever the counted marks fell in the period, and a note whose marks
    // fell between two pulses came out up to 12 dB quiet; a fifth up's, read there too,
    // up to 8.7 dB.
    const auto& m = melody();
    struct Case
    {
        bool realTime;
        std::vector<dktest::ShiftedVoice> shifts;
        double tolerance;
    };
    const Case cases[] = { { false, { { 12.0f }, { 7.0f }, { 4.0f }, { -5.0f }, { -12.0f } }, 1.3 },
                           { true, { { 12.0f }, { 7.0f }, { 4.0f } }, 1.5 } };
    for (const auto& c : cases)
        for (int block : { 64, 512 })
        {
            const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, block, c.shifts, c.realTime, 0.0f);
            for (size_t v = 0; v < c.shifts.size(); ++v)
            {
                const auto levels = dktest::noteLevels (take.voices[v], m, take.latency);
                ASSERT_EQ (levels.size(), m.notes.size());
                // Outside real time no voice adds an offset beyond the input's own (see
                // RecordedVoices.EveryShiftKeepsTheInputsLevel).
                const auto offsets = dktest::noteOffsets (take.voices[v], m, take.latency);
                for (size_t k = 0; k < levels.size(); ++k)
                {
                    const auto where = ::testing::Message() << "shift " << c.shifts[v].pitch << ", note " << m.notes[k].writtenNote
                                                            << ", blocks of " << block << ", real time " << c.realTime;
                    EXPECT_NEAR (levels[k], 0.0, c.tolerance) << where;
                    if (! c.realTime)
                    {
                        EXPECT_LT (offsets[k], -30.0) << where;
                    }
                }
            }
        }
}

TEST (MelodyVoices, ARealTimeOctaveUpKeepsTheLevelOfASteadyTone)
{
    // A real-time octave up's grain spans one period around a crest: the voice's harmonics
    // gather the input's with the window's weights, and a sine came out at half its
    // amplitude (5.2 dB quiet once the level stage had raised it), a tone whose fundamental
    // leads its second harmonic by a quarter turn 3 dB quiet. Each tone is held, and its
    // level is taken without the offset.
    const HeldTone tones[] = { { "sine", 110.0, { { 1.0, 0.0 } } },
                               { "sine", 220.0, { { 1.0, 0.0 } } },
                               { "sine", 440.0, { { 1.0, 0.0 } } },
                               { "sine", 880.0, { { 1.0, 0.0 } } },
                               { "second harmonic at half, a quarter turn on", 147.0, { { 1.0, 0.0 }, { 0.5, 0.25 } } },
                               { "second harmonic at half, a quarter turn on", 330.0, { { 1.0, 0.0 }, { 0.5, 0.25 } } },
                               { "second and third at a third", 196.0, { { 1.0, 0.0 }, { 0.33, 0.6 }, { 0.33, 0.1 } } } };
    for (const auto& tone : tones)
        EXPECT_NEAR (realTimeHeldLevels (tone, { { 12.0f } })[0], 0.0, 1.5) << tone.name << " at " << tone.hz << " Hz";
}

TEST (MelodyVoices, ARealTimeFifthUpKeepsTheLevelOfAToneLedByItsFundamental)
{
    // A real-time grain a fifth up spans 4/3 of the input's period: its window passes the
    // input's fundamental into the voice's, half a harmonic away, with about three quarters of
    // its amplitude wherever the grain is read, and a tone that is mostly fundamental came out
    // about 1.8 dB quiet. Low tones, the first with its fundamental alone, the others with a
    // little of the next harmonics; each held, its level taken without the offset.
    const HeldTone tones[] = { { "sine", 110.0, { { 1.0, 0.0 } } },
                               { "sine", 146.83, { { 1.0, 0.0 } } },
                               { "third harmonic at a tenth", 196.0, { { 1.0, 0.0 }, { 0.0, 0.0 }, { 0.1, 0.2 } } },
                               { "second harmonic at a twentieth", 164.81, { { 1.0, 0.0 }, { 0.05, 0.7 } } } };
    for (const auto& tone : tones)
    {
        const auto levels = realTimeHeldLevels (tone, { { 7.0f }, { 4.0f } });
        for (size_t v = 0; v < levels.size(); ++v)
            EXPECT_NEAR (levels[v], 0.0, 1.5) << tone.name << " at " << tone.hz << " Hz, voice " << v;
    }
}

TEST (MelodyVoices, ARealTimeOctaveUpKeepsTheLevelOfAToneWhoseWaveChangesEveryPeriod)
{
    // A sampled synth voice's wave changes from one period to the next: its real-time marks
    // repeat at 0.8 to 0.96, too poorly for the octave up's lift, and each grain kept what a
    // one-period grain leaves of the wave, its low notes 2 to 5 dB quiet. Low tones led by
    // their fundamental, whose second and third harmonics take a new phase every period
    // (up to 3 rad from the last, chosen at random with a fixed seed); each held, its level
    // taken without the offset.
    const double rate = 48000.0, pi = 3.141592653589793;
    const auto length = (size_t) (1.2 * rate);
    const std::pair<const char*, double> notes[] = { { "A2", 110.0 }, { "C3", 130.81 }, { "E3", 164.81 } };
    for (const auto& [note, hz] : notes)
    {
        std::mt19937 random (7);
        const auto turn = [&random] { return 3.0 * (2.0 * (double) random() / 4294967296.0 - 1.0); };
        std::vector<float> x (length);
        double phase = 0.0, share = 1.0, from2 = 0.0, to2 = 0.0, from3 = 0.0, to3 = 0.0;
        for (size_t i = 0; i < length; ++i)
        {
            share += hz / rate;
            if (share >= 1.0)
            {
                share -= 1.0;
                from2 = to2;
                from3 = to3;
                to2 += turn();
                to3 += turn();
            }
            // Each harmonic's phase moves over the period, so the wave has no step.
            const double second = from2 + (to2 - from2) * share, third = from3 + (to3 - from3) * share;
            phase += 2.0 * pi * hz / rate;
            x[i] = (float) (0.3 * (std::cos (phase) + 0.4 * std::cos (2.0 * phase + second) + 0.3 * std::cos (3.0 * phase + third)));
        }
        const auto take = dktest::runShifterVoices (x, rate, 64, { { 12.0f } }, true, 0.0f);
        const size_t from = (size_t) (0.4 * rate), end = length - (size_t) (0.05 * rate);
        const double in = dktest::heldPower (x.data(), x.size(), from, end).power;
        const double out = dktest::heldPower (take.voices[0].data(), length, from, end, (size_t) take.latency).power;
        EXPECT_NEAR (10.0 * std::log10 (out / in), 0.0, 1.5) << note;
    }
}

TEST (MelodyVoices, ARealTimeOctaveUpStaysUnderTheInputWhereItsHarmonicsDrift)
{
    // A choir's second harmonic drifts against its first: where the two cancel at the crest
    // a real-time octave up is lifted by up to 12 dB, and once they stop cancelling the lift
    // has to go as fast, or the voice jumps over the input. Half the first harmonic's
    // amplitude, a few hertz off twice its frequency; every 10 ms frame of the held tone.
    struct Drift
    {
        double hz, beatHz;
    };
    const Drift drifts[] = { { 220.0, 8.0 }, { 330.0, 8.0 }, { 440.0, 4.0 }, { 600.0, 8.0 } };
    const double rate = 48000.0;
    const auto length = (size_t) (1.5 * rate);
    const auto frame = (size_t) (0.01 * rate);
    for (const auto& drift : drifts)
    {
        std::vector<float> x (length);
        for (size_t i = 0; i < length; ++i)
        {
            const double t = (double) i / rate;
            x[i] = (float) (0.3 * (std::cos (2.0 * 3.141592653589793 * drift.hz * t) + 0.5 * std::cos (2.0 * 3.141592653589793 * (2.0 * drift.hz + drift.beatHz) * t)));
        }
        const auto take = dktest::runShifterVoices (x, rate, 64, { { 12.0f } }, true, 0.0f);
        double highest = -100.0;
        for (size_t from = (size_t) (0.3 * rate); from + frame <= length - (size_t) (0.05 * rate); from += frame)
        {
            const double in = dktest::heldPower (x.data(), length, from, from + frame).power;
            const double out = dktest::heldPower (take.voices[0].data(), length, from, from + frame, (size_t) take.latency).power;
            highest = std::max (highest, 10.0 * std::log10 (std::max (out, 1.0e-20) / in));
        }
        EXPECT_LT (highest, 3.0) << drift.hz << " Hz, second harmonic " << drift.beatHz << " Hz off";
    }
}

TEST (MelodyVoices, CorrectionNeverMakesAVibratoWorse)
{
    // A vibrato that stays within 45 cents of its note: correction may flatten it, never
    // push it further from the scale, and no frame may land nearer another note. Measured
    // on the held vibrato: from 60 ms after each onset (the notes come after rests, and a
    // note found late may settle that late). At speed 0: slower speeds let the vibrato
    // through by design.
    for (double detune : { 0.0, 5.0, -5.0 })
    {
        const auto vowels = dktest::makeVibratoVowels (detune);
        const auto input = dktest::scaleFigures (vowels.samples, vowels, 0, {});
        const auto take = dktest::runShifterVoices (vowels.samples, vowels.options.sampleRate, 64, { { 0.0f, true } }, false, 0.0f);
        const auto corrected = dktest::scaleFigures (take.voices[0], vowels, take.latency, {}, 0.0, 0.06);
        EXPECT_GE (corrected.fraction(), input.fraction()) << "detune " << detune;
        EXPECT_LE (corrected.medianCents, input.medianCents) << "detune " << detune;
        EXPECT_EQ (corrected.wrongNote, 0) << "detune " << detune;
    }
}

TEST (MelodyVoices, RealTimeCorrectionFollowsTheInputsOwnPeriods)
{
    // Real-time marks are counted at the tracker's period, which lags a vibrato by half a
    // window: correcting from it pulled the voice further off than the input on every
    // swing. Measured from the input's pulses, the correction lands on the notes.
    const auto& m = melody();
    const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, { { 0.0f, true } }, true, 0.0f);
    EXPECT_GE (dktest::scaleFigures (take.voices[0], m, take.latency, {}).fraction(), 0.65);
    const auto vowels = dktest::makeVibratoVowels (0.0);
    const auto input = dktest::scaleFigures (vowels.samples, vowels, 0, {});
    const auto vowelTake = dktest::runShifterVoices (vowels.samples, vowels.options.sampleRate, 64, { { 0.0f, true } }, true, 0.0f);
    const auto corrected = dktest::scaleFigures (vowelTake.voices[0], vowels, vowelTake.latency, {});
    EXPECT_GE (corrected.fraction(), input.fraction());
    EXPECT_LE (corrected.medianCents, input.medianCents);
}

TEST (MelodyVoices, EveryVoiceIsTheSameAtEveryBlockSize)
{
    // A down-shifted grain's fall began before the next grain was placed; whether that
    // next grain then stretched it depended on whether the host's block had already
    // played the start of the fall. Corrected, shifted and fixed-note voices, both modes,
    // with the correction hard and gliding (its glides run on the absolute clock).
    // Spoken words: where a mark found a period five times the one it was counted at, its
    // pulse was searched for beyond the input the mark waited for, in whatever the host's
    // block had brought by then.
    double speechRate = 0.0;
    auto words = dktest::loadSpeech ("speech-side-right.wav", speechRate);
    words.resize ((size_t) (0.9 * speechRate));
    const auto& m = melody();
    const struct
    {
        const char* name;
        const std::vector<float>& samples;
        double rate;
    } inputs[] { { "melody", m.samples, m.options.sampleRate }, { "speech", words, speechRate } };
    const std::vector<dktest::ShiftedVoice> voices { { 0.0f, true }, { -5.0f }, { 12.0f, true }, { 60.0f, false, 1 }, { 64.0f, true, 1 } };
    for (const auto& input : inputs)
        for (bool realTime : { false, true })
            for (float speed : { 0.0f, 0.02f, 0.2f })
            {
                const auto reference = dktest::runShifterVoices (input.samples, input.rate, 64, voices, realTime, speed);
                for (int block : { 1, 37, 512, 4096 })
                {
                    const auto run = dktest::runShifterVoices (input.samples, input.rate, block, voices, realTime, speed);
                    for (size_t v = 0; v < voices.size(); ++v)
                    {
                        const auto difference = dktest::differenceOf (run.voices[v], reference.voices[v]);
                        ASSERT_GT (difference.peak, 0.05);
                        EXPECT_LT (difference.db(), -60.0) << input.name << ", voice " << v << ", blocks of " << block << ", real time "
                                                           << realTime << ", speed " << speed;
                    }
                }
            }
}

TEST (MelodyVoices, VoicesSettleOnANewNoteSoon)
{
    // A note found in a window took effect a fixed 30 ms into that window's audio (the
    // marks were placed that far ahead, for the lowest voiced note's periods); it now takes
    // effect as soon as the marks of the notes being sung allow.
    const auto& notes = settlingNotes();
    const auto take = dktest::runShifterVoices (notes.samples, notes.options.sampleRate, 64, { { 0.0f, true }, { 7.0f } }, false, 0.0f);
    const auto corrected = dktest::settleTimes (take.voices[0], notes, take.latency, 0.0, true);
    const auto harmony = dktest::settleTimes (take.voices[1], notes, take.latency, 7.0, false);
    EXPECT_LE (dktest::median (harmony), 0.028);
    EXPECT_LE (dktest::median (corrected), 0.03);
}

TEST (MelodyVoices, AFirstLowNoteSettlesWhereverItsOnsetFalls)
{
    // Within a single period of a low note a formant rings, and a lag of a few of its cycles
    // repeats nearly as well as the whole period: with its onset 21 samples later, a first
    // E2 had its marks put a few formant cycles apart and took 280 ms to settle, not 90.
    for (size_t offset : { 0, 21, 64, 127 })
    {
        const auto phrase = firstPhraseAfter (settlingNotes(), offset);
        const auto take = dktest::runShifterVoices (phrase.samples, phrase.options.sampleRate, 64, { { 0.0f, true } }, false, 0.0f);
        const auto times = dktest::settleTimes (take.voices[0], phrase, take.latency, 0.0, true);
        EXPECT_LE (times.front(), 0.15) << "after " << offset << " samples of silence";
    }
}

TEST (MelodyVoices, PeaksTakingTurnsKeepAShiftedLowVowelsPitch)
{
    // A low "ah" has several peaks a period of like height, and which is highest changes
    // from one period to the next. Marks put on the highest jumped between them, and every
    // jump was a jump of pitch in the voices: an octave up of a sampled D2 "ah" was a third
    // of its frames more than 50 cents off. A choir's peaks also drift against the period
    // and fade in turn, so the one the chain holds sinks to a fifth of its rivals' height: a
    // chain that moved onto the highest then jumped by a fifth of a period at every turn.
    // A note's first marks follow the highest peak near where the period puts them, and two
    // peaks of like height that took turns there moved the marks by a sixth of a period at
    // every turn: 45 to 60 ms of every voice more than 50 cents off once the note had settled.
    // Each case is a D2 held for a second and a half, its period's peaks as narrow pulses,
    // counted from when. Under a tenth of the 5 ms frames off, and no run of them as long as
    // 30 ms. (Marks held on one peak leave a few frames off; marks jumping put three quarters
    // of them off.)
    const double rate = 48000.0, f0 = 73.42, period = rate / f0;
    struct Peak
    {
        double at, height; // from the period's start, in samples; of 0.3
    };
    struct Case
    {
        const char* name;
        std::function<std::vector<Peak> (double seconds, std::mt19937& random)> peaks;
        double from; // seconds
    };
    const Case cases[] = {
        { "two peaks a sixth of a period apart, their heights drawn anew every period",
          [period] (double, std::mt19937& random) {
              std::uniform_real_distribution<double> height (0.85, 1.15);
              const double first = height (random), second = height (random);
              return std::vector<Peak> { { 0.0, first }, { period / 6.0, second } };
          },
          0.3 },
        { "three peaks a fifth of a period apart, drifting and fading in turn over half a second",
          [period] (double seconds, std::mt19937&) {
              const double turn = 2.0 * 3.14159265358979 * seconds / 0.5, drift = period / 40.0 * std::sin (2.0 * 3.14159265358979 * seconds / 0.7);
              const auto height = [turn] (double phase) { return 0.6 + 0.4 * std::cos (turn + phase); };
              return std::vector<Peak> { { 0.0, height (0.0) }, { period / 5.0 + drift, height (2.1) }, { period * 4.0 / 5.0 - drift, height (4.2) } };
          },
          0.3 },
        { "two peaks a sixth of a period apart, within 3 % of each other's height, either the higher by turns, from the note's first periods",
          [period] (double, std::mt19937& random) {
              const bool firstHigher = std::bernoulli_distribution (0.5) (random);
              return std::vector<Peak> { { 0.0, firstHigher ? 1.0 : 0.97 }, { period / 6.0, firstHigher ? 0.97 : 1.0 } };
          },
          0.1 },
    };
    for (const auto& c : cases)
    {
        std::vector<float> input ((size_t) (1.5 * rate), 0.0f);
        std::mt19937 random (7);
        const double width = period / 40.0;
        for (double pulse = 0.02 * rate; pulse + period < (double) input.size(); pulse += period)
            for (const auto& peak : c.peaks (pulse / rate, random))
                for (int i = (int) (pulse + peak.at - 6.0 * width); i < (int) (pulse + peak.at + 6.0 * width); ++i)
                    input[(size_t) i] += (float) (0.3 * peak.height * std::exp (-0.5 * std::pow (((double) i - pulse - peak.at) / width, 2.0)));
        struct Off
        {
            double share;
            int longestRun;
        };
        const auto framesOff = [&] (const std::vector<float>& x, int latency, double hz) {
            int frames = 0, off = 0, run = 0, longestRun = 0;
            for (size_t at = (size_t) (c.from * rate); at + (size_t) (0.05 * rate) < input.size(); at += (size_t) (0.005 * rate))
            {
                const double found = dktest::framePitch (x, at + (size_t) latency, rate, hz * 0.8, hz * 1.25);
                const bool isOff = ! (found > 0.0) || std::abs (1200.0 * std::log2 (found / hz)) > 50.0;
                ++frames;
                off += isOff ? 1 : 0;
                run = isOff ? run + 1 : 0;
                longestRun = std::max (longestRun, run);
            }
            return Off { (double) off / (double) frames, longestRun };
        };
        ASSERT_EQ (framesOff (input, 0, f0).share, 0.0) << c.name;
        const std::vector<dktest::ShiftedVoice> shifts { { 12.0f }, { 7.0f }, { -5.0f } };
        const auto take = dktest::runShifterVoices (input, rate, 64, shifts, false, 0.0f);
        for (size_t v = 0; v < shifts.size(); ++v)
        {
            const auto off = framesOff (take.voices[v], take.latency, f0 * std::pow (2.0, shifts[v].pitch / 12.0));
            EXPECT_LT (off.share, 0.1) << c.name << ", shift " << shifts[v].pitch;
            EXPECT_LT (off.longestRun, 6) << c.name << ", shift " << shifts[v].pitch; // under 30 ms
        }
    }
}

TEST (MelodyVoices, AShiftDownOfALowChoirAhKeepsItsPitch)
{
    // A choir's low "ah" has several peaks a period that drift against it and fade, and the
    // marks on its pulses move between them by up to a quarter period. A voice shifted up
    // takes a grain at every mark and evens such moves out; a voice shifted down skips marks,
    // and each of its grains sat where its own mark had moved: an octave down of a sampled
    // D2 to A3 "ah" was a quarter of its frames off, a fourth down 7 %. (The octave down of
    // this choir stays bound near a tenth off by its grains alone, each of which holds two
    // of the input's own periods.) Frames where the input has a clear pitch at its note.
    const auto m = dktest::loadVoiceMelody ("timgm-aahs-low-sharp.wav");
    const double rate = m.options.sampleRate;
    struct Shift
    {
        float semitones;
        double limit;
    };
    const Shift shifts[] = { { -5.0f, 0.05 }, { -12.0f, 0.18 } };
    std::vector<dktest::ShiftedVoice> voices;
    for (const auto& s : shifts)
        voices.push_back ({ s.semitones });
    const auto take = dktest::runShifterVoices (m.samples, rate, 64, voices, false, 0.0f);
    for (size_t v = 0; v < voices.size(); ++v)
    {
        int frames = 0, off = 0;
        for (const auto& note : m.notes)
        {
            const double nominal = 440.0 * std::pow (2.0, (note.writtenNote - 69.0) / 12.0);
            for (size_t c = note.start; c < note.end; c += (size_t) (0.005 * rate))
            {
                const double hz = dktest::framePitch (m.samples, c, rate, nominal * 0.8, nominal * 1.25);
                // Where the last note's release sounds under this one, the two share a longer
                // period that the input itself reads at: no voice can be judged there.
                if (! (hz > 0.0) || std::abs (dktest::centsBetween (dktest::octaveSafePitch (m.samples, c, rate, hz), hz)) > 50.0)
                    continue;
                const double target = hz * std::pow (2.0, shifts[v].semitones / 12.0);
                const double found = dktest::octaveSafePitch (take.voices[v], c + (size_t) take.latency, rate, target);
                ++frames;
                off += ! (found > 0.0) || std::abs (dktest::centsBetween (found, target)) > 50.0;
            }
        }
        ASSERT_GT (frames, 250);
        EXPECT_LT ((double) off / frames, shifts[v].limit) << "shift " << shifts[v].semitones << ": " << off << " of " << frames << " frames off";
    }
}

TEST (MelodyVoices, AVoiceWhosePeriodsAlternateKeepsItsOctaveOnceSettled)
{
    // A sampled choir's high "ah" whose periods alternate a little repeats at two of them
    // with no fundamental there, and the tracker read its F5 an octave low: a lag of two
    // periods, taken at the note's start while its half still repeated worse, was followed
    // on once the half repeated as well, and every voice sang an octave off for 60 ms (12
    // frames in a row). In real time, where the lag is measured over the last periods alone,
    // for 90 ms. The cut: the held-out melody's A5 and the F5 after it. Runs of frames more
    // than 50 cents off once a note has settled, in frames where the input has a clear pitch
    // at its note. In real time the F5 is read at two periods from its start until the
    // tracker reaches the octave below it, and the marks need a few periods to leave it.
    struct Cut
    {
        const char* file;
        double from, to;
        bool realTime;
        int longestRunFrames;
    };
    const Cut cuts[] = { { "timgm-aahs-high-sharp.wav", 2.2, 2.9, false, 6 }, { "timgm-aahs-high-sharp.wav", 2.2, 2.9, true, 12 } };
    const float shifts[] = { 12.0f, 7.0f, -5.0f };
    for (const auto& cut : cuts)
    {
        const auto whole = dktest::loadVoiceMelody (cut.file);
        const double rate = whole.options.sampleRate;
        // Cut at a whole analysis window, so the tracker's windows fall as in the whole file.
        const auto window = (size_t) analysisWindowLength (rate);
        const auto from = (size_t) (cut.from * rate) / window * window, to = (size_t) (cut.to * rate);
        const std::vector<float> input (whole.samples.begin() + (std::ptrdiff_t) from, whole.samples.begin() + (std::ptrdiff_t) to);
        std::vector<dktest::ShiftedVoice> voices;
        for (float s : shifts)
            voices.push_back ({ s });
        const auto take = dktest::runShifterVoices (input, rate, 64, voices, cut.realTime, 0.0f);
        for (size_t v = 0; v < voices.size(); ++v)
        {
            const auto wrong = longestWrongRun (whole, from, to, input, take.voices[v], take.latency, shifts[v]);
            ASSERT_GT (wrong.frames, 40) << cut.file;
            EXPECT_LE (wrong.longest, cut.longestRunFrames) << cut.file << (cut.realTime ? ", RealTime" : "") << ", shift " << shifts[v] << ": "
                                                            << wrong.longest << " frames off in a row, to " << wrong.endSeconds << " s";
        }
    }
}

TEST (MelodyVoices, AVoiceShiftedDownKeepsItsPitchWhereTheInputRepeatsInACycleOfPeriods)
{
    // A sampled "oo" played far above its recorded pitch repeats exactly only over a cycle of
    // four periods of unlike length (at G5 64, 64, 58 and 58 samples), a little less well over
    // one. A voice that skips marks took them by turns from the cycle's unlike places, so its
    // grains came in two shapes: an octave down sang a further octave low for 80 ms (16 frames
    // in a row), and a fourth down a twelfth low elsewhere in the melody. The cut: the
    // held-out melody's G5 and C6. Per shift,
    // the longest run of frames more than 50 cents off once a note has settled, in frames
    // where the input has a clear pitch at its note.
    const auto whole = dktest::loadVoiceMelody ("timgm-oohs-high-in-tune.wav");
    const double rate = whole.options.sampleRate;
    const auto window = (size_t) analysisWindowLength (rate);
    const size_t from = (size_t) (1.2 * rate) / window * window, to = (size_t) (2.35 * rate);
    const std::vector<float> input (whole.samples.begin() + (std::ptrdiff_t) from, whole.samples.begin() + (std::ptrdiff_t) to);
    struct Case
    {
        float shift;
        int longestRunFrames;
    };
    const Case cases[] = { { -5.0f, 6 }, { -12.0f, 6 } };
    std::vector<dktest::ShiftedVoice> voices;
    for (const auto& c : cases)
        voices.push_back ({ c.shift });
    const auto take = dktest::runShifterVoices (input, rate, 64, voices, false, 0.0f);
    for (size_t v = 0; v < voices.size(); ++v)
    {
        const auto wrong = longestWrongRun (whole, from, to, input, take.voices[v], take.latency, cases[v].shift);
        ASSERT_GT (wrong.frames, 60);
        EXPECT_LE (wrong.longest, cases[v].longestRunFrames)
            << "shift " << cases[v].shift << ": " << wrong.longest << " frames off in a row, to " << wrong.endSeconds << " s";
    }
}

TEST (MelodyVoices, ANoteRisingUnderTheLastOnesReleaseKeepsItsPitchOnceSettled)
{
    // A sampled voice's E3 rising under its G3's release repeats by chance at about 2.4 of its
    // periods, better than at one, while the marks still follow the G3: marks spaced at that
    // lag left a fourth down without a pitch for 35 ms (7 frames in a row) once the E3 had
    // settled. The held-out melody to the E3's end. Runs of frames more than 50 cents off once
    // a note has settled, in frames where the input has a clear pitch at its note.
    const auto whole = dktest::loadVoiceMelody ("musescore-synth-voice-low-sharp.wav");
    const double rate = whole.options.sampleRate;
    const float shifts[] = { 12.0f, 7.0f, 4.0f, -5.0f };
    constexpr int longestRunFrames = 6; // 30 ms
    const size_t from = 0, to = (size_t) (2.9 * rate);
    const std::vector<float> input (whole.samples.begin() + (std::ptrdiff_t) from, whole.samples.begin() + (std::ptrdiff_t) to);
    std::vector<dktest::ShiftedVoice> voices;
    for (float s : shifts)
        voices.push_back ({ s });
    const auto take = dktest::runShifterVoices (input, rate, 64, voices, false, 0.0f);
    for (size_t v = 0; v < voices.size(); ++v)
    {
        const auto wrong = longestWrongRun (whole, from, to, input, take.voices[v], take.latency, shifts[v]);
        ASSERT_GT (wrong.frames, 40);
        EXPECT_LE (wrong.longest, longestRunFrames) << "shift " << shifts[v] << ": " << wrong.longest << " frames off in a row, to " << wrong.endSeconds << " s";
    }
}

TEST (MelodyVoices, AFourthDownFollowsANoteBeginningAnOctaveUnderTheLastOne)
{
    // A note beginning an octave under the last one's release, its second harmonic leading,
    // repeats nearly as well at the last note's period as that note did, and the tracker
    // hears that harmonic too: the marks kept the last period, and a fourth down sang an
    // octave high and then without a pitch for 30 to 35 ms after the input was heard at the
    // new note. A sawtooth at 165 Hz falls 60 dB a second from 0.5 s, where a note of 82.8 Hz
    // rises over attack seconds to gain times its level (its fundamental a fifth of its second
    // harmonic, odd harmonics weak). Frames every 5 ms from the first where the input is
    // heard at the new note.
    const double rate = 48000.0, lastHz = 165.0, newHz = 82.8, onset = 0.5, seconds = 1.0;
    struct Case
    {
        double attack, gain;
    };
    const Case cases[] = { { 0.03, 3.0 }, { 0.05, 2.0 }, { 0.05, 3.0 } };
    for (const auto& c : cases)
    {
        std::vector<float> input ((size_t) (seconds * rate));
        for (size_t i = 0; i < input.size(); ++i)
        {
            const double t = (double) i / rate;
            double last = 0.0, next = 0.0;
            for (int k = 1; k <= 8; ++k)
                last += std::sin (2.0 * M_PI * k * lastHz * t) / k;
            if (t >= onset)
            {
                const double since = t - onset;
                for (int k = 1; k <= 12; ++k)
                {
                    const double amplitude = k == 1 ? 0.2 : k % 2 == 0 ? 2.0 / k
                                                                       : 0.2 / k;
                    next += amplitude * std::sin (2.0 * M_PI * k * newHz * since + 0.3 * k);
                }
                next *= c.gain * std::min (1.0, since / c.attack);
                last *= std::pow (10.0, -60.0 * since / 20.0);
            }
            input[i] = (float) (0.1 * (last + next));
        }
        const float shift = -5.0f;
        const double target = newHz * std::pow (2.0, shift / 12.0);
        const auto take = dktest::runShifterVoices (input, rate, 64, { { shift } }, false, 0.0f);
        int frames = 0, off = 0;
        for (auto at = (size_t) (onset * rate); at < (size_t) ((seconds - 0.15) * rate); at += (size_t) (0.005 * rate))
        {
            const double heard = dktest::octaveSafePitch (input, at, rate, newHz);
            if (frames == 0 && ! (heard > 0.0 && std::abs (dktest::centsBetween (heard, newHz)) <= 50.0))
                continue;
            const double found = dktest::octaveSafePitch (take.voices[0], at + (size_t) take.latency, rate, target);
            ++frames;
            off += ! (found > 0.0) || std::abs (dktest::centsBetween (found, target)) > 50.0;
        }
        ASSERT_GT (frames, 50);
        EXPECT_LE (off, 4) << "attack " << c.attack << " s, gain " << c.gain << ": " << off << " of " << frames << " frames off";
    }
}
