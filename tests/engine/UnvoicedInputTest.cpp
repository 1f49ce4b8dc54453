// SPDX-License-Identifier: GPL-3.0-or-later
// Fences voices that fall silent where the input has no pitch (a breath, a consonant).
#include "support/ShifterRun.h"
#include "support/UnvoicedLevels.h"
#include "support/VoiceFixtures.h"
#include "support/Vowels.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
/** A voice's level over one frame of the input, [from, from + length), against the input's
    own there, dB: the voice taken latency samples late. */
double frameLevelDb (const std::vector<float>& voice, const std::vector<float>& input, size_t from, size_t length, int latency)
{
    double in = 0.0, out = 0.0;
    for (size_t i = from; i < from + length; ++i)
    {
        const float y = voice[i + (size_t) latency];
        in += (double) input[i] * input[i];
        out += (double) y * y;
    }
    return 10.0 * std::log10 ((out + 1e-20) / (in + 1e-20));
}
} // namespace

TEST (UnvoicedInput, ABreathBetweenTwoNotesKeepsItsLevelInEveryVoice)
{
    // The tracker holds the last note through a pause, and a search over the whole range
    // found some lag at which a breath repeated "well enough" by chance, an octave or two below
    // the voice: every voice cut the breath into grains of that note and fell up to 11 dB
    // under the input. A breath is the input at its own period.
    const double rate = 48000.0;
    auto m = dktest::makeVowelNotes (dktest::vowelFormantSets()[0], { 50, 57 }, 0.0, 0.5, 0.3);
    const size_t from = (size_t) (0.825 * rate), to = from + (size_t) (0.2 * rate);
    std::mt19937 random (5);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    float lowPassed = 0.0f;
    for (size_t i = from; i < to; ++i)
    {
        lowPassed += 0.3f * (noise (random) - lowPassed);
        const float fade = std::min (1.0f, (float) std::min (i - from, to - i) / 480.0f);
        m.samples[i] += 0.025f * fade * lowPassed; // about -35 dBFS
    }

    const std::vector<dktest::ShiftedVoice> voices { { 12.0f }, { 7.0f }, { 4.0f }, { -5.0f }, { -12.0f } };
    for (bool realTime : { false, true })
    {
        const auto take = dktest::runShifterVoices (m.samples, rate, 64, voices, realTime, 0.0f);
        const size_t frame = (size_t) (0.01 * rate);
        for (size_t v = 0; v < voices.size(); ++v)
            for (size_t c = from + 2 * frame; c + 2 * frame < to; c += frame)
                EXPECT_NEAR (frameLevelDb (take.voices[v], m.samples, c, frame, take.latency), 0.0, 3.0)
                    << "shift " << voices[v].pitch << (realTime ? " in real time" : "") << ", at " << (double) c / rate << " s";
    }
}

TEST (UnvoicedInput, AConsonantsBurstAfterANoteKeepsItsPlaceAndLevel)
{
    // A stop consonant: the note stops, the mouth stays closed for 40 ms, then a short burst of
    // noise opens the next note. The burst's marks are unvoiced, yet their grains were cut at
    // the marks, where the voiced grains of the note before had left the voice's grid up to a
    // period from them: the burst came out early or late, its frames up to 7 dB under (or
    // over) the input's. A frame of a burst is measured where the input has it. Not fenced
    // here: an octave down, whose grains lie two periods apart and fade out to nothing where
    // one ends and the next begins, still loses part of a burst that meets the note's last
    // grain on some notes (F#2, A2), as do the notes below E2, whose last grains reach on
    // through the closure.
    const double rate = 48000.0;
    const size_t frame = (size_t) (0.01 * rate);
    const std::vector<dktest::ShiftedVoice> voices { { 12.0f }, { 7.0f }, { 4.0f }, { -5.0f }, { -12.0f } };
    for (const int note : { 40, 43, 47, 48, 50, 52, 55, 57, 60, 64, 67 })
    {
        auto m = dktest::makeVowelNotes (dktest::vowelFormantSets()[0], { note, note }, 0.0, 0.4, 0.06);
        const size_t from = m.notes[1].start - 2 * frame, to = m.notes[1].start;
        std::mt19937 random (7);
        std::normal_distribution<float> noise (0.0f, 1.0f);
        for (size_t i = from; i < to; ++i)
            m.samples[i] += 0.1f * std::exp (-(float) (i - from) / (0.01f * (float) rate)) * noise (random);

        for (bool realTime : { false, true })
        {
            const auto take = dktest::runShifterVoices (m.samples, rate, 64, voices, realTime, 0.0f);
            for (size_t v = 0; v < voices.size(); ++v)
                for (size_t c = from; c < to; c += frame)
                    EXPECT_NEAR (frameLevelDb (take.voices[v], m.samples, c, frame, take.latency), 0.0, 3.0)
                        << "note " << note << ", shift " << voices[v].pitch << (realTime ? " in real time" : "") << ", burst frame at "
                        << (double) (c - from) / rate << " s";
        }
    }
}

TEST (UnvoicedInput, ABurstStraightAfterAVowelInSpeechStaysInEveryVoice)
{
    // A spoken vowel running straight into a consonant's burst: the input stops repeating,
    // and the marks over the burst hold the vowel's period, so every voice cut the burst into
    // grains of the vowel's pitch. In real time an octave down's grains, two periods apart
    // and read from up to a period before, left the burst out where the vowel's last grain
    // met the next: a 10 ms frame of it came out 33 dB under the input; the grain that then
    // passed the burst rose over a whole period from its mark, and left it 10 dB under. In real
    // time a voice shifted up reads its grains from up to a period before too, and delayed a
    // burst straight after a closure out of its frame: an octave up 24 dB under, a fifth up 17.
    // Per 10 ms frame where the tests' own estimators find no pitch; an octave down's frames
    // still swing with its grains (see tests/support/UnvoicedLevels.h), so the bound is a burst
    // kept, not its level.
    struct Cut
    {
        const char* file;
        double seconds; // from the start
        int frames;     // no-pitch frames at least
        double lowest;  // no such frame further under the input's, dB
    };
    // Outside real time, in the side file's low-frequency noise of a stop after the first
    // vowel, a lag of a few vowel periods repeated by chance, and the marks over the stop were
    // voiced at about 70 Hz: every voice shifted up cut it into grains that read up to half
    // such a period from their place, an octave up 15 dB under the input.
    // The whole side file, up to its last burst: the rumble of the stop's closure before it
    // repeated by chance at a short lag, a voiced stretch started on it, and an octave down's
    // grains met at the burst's start, its first frame 20 dB under the input; once those marks
    // stayed without pitch, the closure's held period, 15 ms long, moved an octave up's share
    // of the burst half a period early, 13 dB under.
    // In real time, the rear file's last burst starts right at a mark held over the closure
    // before it, and a real-time mark reads nothing after itself, so it was no burst: an octave
    // down, whose grains leave gaps, rose over that mark's whole period (10 ms) while the
    // voiced grain before it read the burst 7 ms late, the burst's first frame 8 dB under the
    // input.
    // In real time, the side file's first burst begins under a mark whose period ended in the
    // closure before it, about -60 dBFS, where a rumble repeated at 109 samples at 0.80 on the
    // slow fall of its likeness from lag 0: the grains cut at that period read the burst's
    // start from up to a period before, a fourth up and an octave down 6 to 8 dB under the
    // input.
    const Cut cuts[] = { { "speech-front-center.wav", 1.4, 4, -9.0 },
                         { "speech-rear-left.wav", 1.29, 2, -6.0 },
                         { "speech-side-right.wav", 0.6, 10, -6.0 },
                         { "speech-side-right.wav", 0.65, 10, -9.0 },
                         { "speech-side-right.wav", 1.35, 20, -9.0 } };
    const std::vector<dktest::ShiftedVoice> voices { { 12.0f }, { 7.0f }, { 4.0f }, { -5.0f }, { -12.0f } };
    for (const auto& cut : cuts)
    {
        double rate = 0.0;
        const auto speech = dktest::loadSpeech (cut.file, rate);
        const std::vector<float> x (speech.begin(), speech.begin() + (long) (cut.seconds * rate));
        for (bool realTime : { false, true })
        {
            const auto take = dktest::runShifterVoices (x, rate, 64, voices, realTime, 0.0f);
            for (size_t v = 0; v < voices.size(); ++v)
            {
                const auto f = dktest::unvoicedLevels (take.voices[v], x, rate, take.latency);
                EXPECT_GE (f.frames, cut.frames) << cut.file;
                EXPECT_GT (f.lowest, cut.lowest) << cut.file << ", shift " << voices[v].pitch << (realTime ? " in real time" : "")
                                                 << ", frame at " << (double) f.lowestAt / rate << " s";
            }
        }
    }
}

TEST (UnvoicedInput, TwoNotesMeetingKeepTheirLevelInEveryVoice)
{
    // A sung note gliding into the next, lower one while the last one's release still sounds:
    // for a few periods the input repeats at no single period, and neither of the tests' own
    // estimators finds a pitch. The lag near the last period still repeats, if worse than a
    // steady note's, yet the whole-range search found a lag of almost three of the old note's
    // periods at which the two notes happen to meet, and every voice cut a grain of it: an
    // octave down's frame there 13 dB under the input, a fifth up's 9. Outside real-time
    // mode, where the marks read ahead. Per 10 ms frame with no pitch, over the meeting only.
    // In real time, a D3 starting under the A2's release: at a mark where the input repeated
    // at neither period the period was carried over, and the chain of crests an octave up
    // cuts its grains around started again on the highest peak of the period before it, a
    // low one between the swells of the two notes' beat; the grains lay in the beat's
    // troughs, a frame 11 dB under the input. There the voices shifted up are held to the
    // bound (an octave down still falls 11 dB under at 1.01 s).
    struct Meeting
    {
        const char* file;
        double from, to;   // seconds: the frames measured; the input runs from the start to `to`
        double lowest;     // no such frame further under the input's, dB
        bool realTime;     // the latency mode
        float lowestShift; // the voices measured: those shifted by this many semitones or more
    };
    const Meeting meetings[] = { { "oohs-in-tune.wav", 5.9, 6.15, -9.0, false, -12.0f }, { "oohs-in-tune.wav", 0.94, 1.1, -9.0, true, 4.0f } };
    const std::vector<dktest::ShiftedVoice> voices { { 12.0f }, { 7.0f }, { 4.0f }, { -5.0f }, { -12.0f } };
    for (const auto& meeting : meetings)
    {
        const auto m = dktest::loadVoiceMelody (meeting.file);
        const double rate = m.options.sampleRate;
        const std::vector<float> x (m.samples.begin(), m.samples.begin() + (long) (meeting.to * rate));
        const auto take = dktest::runShifterVoices (x, rate, 64, voices, meeting.realTime, 0.0f);
        for (size_t v = 0; v < voices.size(); ++v)
        {
            if (voices[v].pitch < meeting.lowestShift)
                continue;
            const auto f = dktest::unvoicedLevels (take.voices[v], x, rate, take.latency);
            int measured = 0;
            for (size_t k = 0; k < f.level.size(); ++k)
                if ((double) f.at[k] >= meeting.from * rate)
                {
                    ++measured;
                    EXPECT_GT (f.level[k], meeting.lowest) << meeting.file << ", shift " << voices[v].pitch << (meeting.realTime ? " in real time" : "")
                                                           << ", frame at " << (double) f.at[k] / rate << " s";
                }
            EXPECT_GE (measured, 5) << meeting.file;
        }
    }
}

TEST (UnvoicedInput, UnlikePeriodsKeepTheirLevelInVoicesShiftedUp)
{
    // A sampled choir's "ah" repeats at no single period for much of its length (its voices
    // drift apart, and each note's release sounds under the next), and neither of the tests'
    // own estimators finds a pitch there, while the marks still find a lag that repeats,
    // if worse than a steady note's. The grains cut at it carry unlike waves: overlapped, their
    // powers add rather than their amplitudes, and the more a voice is shifted up the more of
    // them overlap. The level was brought back only by as much as a steady note needs, and a
    // fifth up fell more than 3 dB under the input in 18 of the file's 342 such frames.
    // Outside real-time mode, per 10 ms frame with no pitch, over the whole file.
    struct Case
    {
        const char* file;
        double share; // of the frames with no pitch, at most this many more than 3 dB under
    };
    const Case cases[] = { { "aahs-sharp.wav", 1.0 / 40.0 } };
    const std::vector<dktest::ShiftedVoice> voices { { 12.0f }, { 7.0f }, { 4.0f } };
    for (const auto& c : cases)
    {
        const auto m = dktest::loadVoiceMelody (c.file);
        const double rate = m.options.sampleRate;
        const auto take = dktest::runShifterVoices (m.samples, rate, 64, voices, false, 0.0f);
        for (size_t v = 0; v < voices.size(); ++v)
        {
            const auto f = dktest::unvoicedLevels (take.voices[v], m.samples, rate, take.latency);
            EXPECT_GE (f.frames, 100) << c.file;
            EXPECT_LE (f.under, c.share * f.frames) << c.file << ", shift " << voices[v].pitch << ", worst " << f.lowest << " dB at "
                                                    << (double) f.lowestAt / rate << " s";
        }
    }
}
