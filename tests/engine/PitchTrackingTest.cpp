// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a pitch tracker that misses the note, jumps an octave, invents pitch in noise or silence, or overruns its arrays at high rates.
#include "engine/pitch/AnalysisWindow.h"
#include "engine/pitch/PitchTracking.h"
#include "support/Chunks.h"
#include "support/ShifterRun.h"
#include "support/TestSignals.h"
#include "support/VoiceFixtures.h"
#include "support/Vowels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
float track (PitchTracking& tracker, const std::vector<float>& signal, size_t start, int window)
{
    std::vector<float> frame (signal.begin() + (long) start, signal.begin() + (long) start + window);
    tracker.process (frame.data(), window);
    return tracker.getDetectedNote();
}

PitchTracking preparedTracker (double rate)
{
    PitchTracking tracker;
    tracker.prepare (1, rate);
    return tracker;
}
} // namespace

TEST (AnalysisWindow, PowerOfTwoBelowFiftyMilliseconds)
{
    const std::pair<double, int> cases[] = { { 22050.0, 1024 }, { 44100.0, 2048 }, { 48000.0, 2048 }, { 88200.0, 4096 }, { 96000.0, 4096 }, { 176400.0, 8192 }, { 192000.0, 8192 } };
    for (const auto& [rate, window] : cases)
        EXPECT_EQ (analysisWindowLength (rate), window) << rate;
}

TEST (PitchTracking, SineAt220HzIsNote57)
{
    auto tracker = preparedTracker (44100.0);
    const auto signal = dktest::sine (220.0, 44100.0, 8192);
    EXPECT_NEAR (track (tracker, signal, 1000, 2048), 57.0f, 0.05f);
}

TEST (PitchTracking, MissingFundamentalIsFound)
{
    auto tracker = preparedTracker (44100.0);
    const auto signal = dktest::harmonics (110.0, 2, 6, 44100.0, 8192);
    EXPECT_NEAR (track (tracker, signal, 500, 2048), 45.0f, 0.05f);
}

TEST (PitchTracking, ANoteUnderTheLastOnesReleaseIsNotTheirCommonSubharmonic)
{
    // Where a sampled voice's last note still sounds under the next, the peaks of both agree
    // on a far lower subharmonic (a G5 and a C6 on C4, an A4 and an E5 on A3) at which
    // nothing sounds, and the tracker read it: the marks followed two to four of the new
    // note's periods for a window, and every voice sang a twelfth or two octaves off. Either
    // note is a reading the marks can follow, and so is none (they keep the last note until
    // the next window). Windows of the held-out melodies, where the analysis places them
    // (from the file's start).
    struct Case
    {
        const char* file;
        double windowEnd; // seconds
    };
    const Case cases[] = {
        { "timgm-oohs-high-in-tune.wav", 0.853 }, // E5 under A4
        { "timgm-oohs-high-in-tune.wav", 1.323 }, // G5 under D5
        { "timgm-oohs-high-in-tune.wav", 1.664 }, // C6 under G5
        { "timgm-oohs-high-in-tune.wav", 2.517 }, // F5 under A5
        { "timgm-aahs-high-sharp.wav", 1.365 },   // G5 under D5
        { "timgm-aahs-high-sharp.wav", 1.621 },   // C6 under G5
    };
    for (const auto& c : cases)
    {
        const auto m = dktest::loadVoiceMelody (c.file);
        const double rate = m.options.sampleRate;
        const int window = analysisWindowLength (rate);
        const auto end = (size_t) std::lround (c.windowEnd * rate / window) * (size_t) window;
        const auto sounding = std::find_if (m.notes.begin(), m.notes.end(), [end] (const auto& n) { return end > n.start && end <= n.end; });
        ASSERT_TRUE (sounding != m.notes.begin() && sounding != m.notes.end()) << c.file << " at " << c.windowEnd;
        auto tracker = preparedTracker (rate);
        const float note = track (tracker, m.samples, end - (size_t) window, window);
        const double apart = std::min (std::abs (note - sounding->writtenNote), std::abs (note - (sounding - 1)->writtenNote));
        EXPECT_TRUE (note == PitchTracking::noPitch || apart < 1.0) << c.file << ", window to " << c.windowEnd << " s: read " << note << " under notes " << (sounding - 1)->writtenNote
                                                                    << " and " << sounding->writtenNote;
    }
}

TEST (PitchTracking, ANewNoteAsLoudAsTheLastOnesReleaseIsRead)
{
    // A sampled voice's last note still sounds under the next one's onset, and for a window
    // the two are about as loud: no subharmonic holds enough of the peaks, the tracker read no
    // pitch, and the marks kept the old note a window longer (after a sampled E3 fell to an F2,
    // a corrected voice stayed on the wrong scale note 20 ms longer). The new note's
    // fundamental leads its spectrum and is the lowest partial sounding, while the peaks still
    // vote for the old note. Every window whose middle has the new note louder than the
    // release reads the new note.
    const double rate = 48000.0;
    const int window = analysisWindowLength (rate);
    const double onset = 0.3, release = 0.1, attack = 0.03;
    const double oldPartials[] = { 1.0, 0.45, 0.35, 0.2, 0.25, 0.15, 0.1, 0.12, 0.08, 0.06 };
    const double newPartials[] = { 1.0, 0.12, 0.4, 0.1, 0.3, 0.08, 0.15, 0.1, 0.1, 0.05, 0.06, 0.04 };
    struct Case
    {
        double oldNote, newNote, newGain;
        bool measured; // notes a fifth apart share a period an octave under the lower one, the voice's too
    };
    const Case cases[] = {
        { 52.31, 41.22, 0.8, true }, // an octave less a semitone down
        { 57.3, 50.25, 1.0, false }, // a fifth down
        { 45.3, 52.3, 1.0, false },  // a fifth up
    };
    const auto envelopes = [&] (double t, double newGain) {
        const double old = t < onset ? 1.0 : std::exp (-(t - onset) / release);
        const double fresh = t < onset ? 0.0 : newGain * (1.0 - std::exp (-(t - onset) / attack));
        return std::pair { old, fresh };
    };
    for (const auto& c : cases)
    {
        const double oldHz = 440.0 * std::pow (2.0, (c.oldNote - 69.0) / 12.0), newHz = 440.0 * std::pow (2.0, (c.newNote - 69.0) / 12.0);
        std::vector<float> signal ((size_t) (0.6 * rate));
        for (size_t i = 0; i < signal.size(); ++i)
        {
            const double t = (double) i / rate;
            const auto [old, fresh] = envelopes (t, c.newGain);
            double s = 0.0;
            for (size_t k = 0; k < std::size (oldPartials); ++k)
                s += old * oldPartials[k] * std::sin (dktest::twoPi * oldHz * (double) (k + 1) * t + (double) k);
            for (size_t k = 0; k < std::size (newPartials); ++k)
                s += fresh * newPartials[k] * std::sin (dktest::twoPi * newHz * (double) (k + 1) * (t - onset) + 2.0 * (double) k);
            signal[i] = (float) (0.2 * s);
        }
        auto tracker = preparedTracker (rate);
        int louder = 0;
        size_t firstLouderEnd = 0;
        for (size_t start = 0; start + (size_t) window <= signal.size(); start += (size_t) window)
        {
            const auto [old, fresh] = envelopes ((double) (start + (size_t) window / 2) / rate, c.newGain);
            if (fresh <= old)
                continue;
            if (louder++ == 0)
                firstLouderEnd = start + (size_t) window;
            const float note = track (tracker, signal, start, window);
            EXPECT_NEAR (note, c.newNote, 0.5) << c.oldNote << " to " << c.newNote << ", window from " << (double) start / rate << " s";
        }
        EXPECT_GT (louder, 2);

        // Once a whole window has had the new note the louder, a corrected voice sings its
        // scale note (the nearest semitone).
        if (! c.measured)
            continue;
        const auto take = dktest::runShifterVoices (signal, rate, 64, { { 0.0f, true } }, false, 0.0f);
        const double scaleHz = 440.0 * std::pow (2.0, (std::round (c.newNote) - 69.0) / 12.0);
        for (size_t at = firstLouderEnd; at + (size_t) take.latency + (size_t) window < signal.size(); at += (size_t) (0.01 * rate))
        {
            const double f = dktest::octaveSafePitch (take.voices[0], at + (size_t) take.latency, rate, scaleHz);
            EXPECT_TRUE (f > 0.0 && std::abs (dktest::centsBetween (f, scaleHz)) <= 50.0)
                << c.oldNote << " to " << c.newNote << ": corrected voice at " << (double) at / rate << " s reads " << f << " Hz, its note " << scaleHz << " Hz";
        }
    }
}

TEST (PitchTracking, SilenceAndNoiseHaveNoPitch)
{
    auto tracker = preparedTracker (44100.0);
    const std::vector<float> silence (2048, 0.0f);
    EXPECT_EQ (track (tracker, silence, 0, 2048), PitchTracking::noPitch);

    for (unsigned seed : { 1u, 2u, 3u, 4u, 5u })
    {
        const auto noise = dktest::whiteNoise (2048, seed);
        EXPECT_EQ (track (tracker, noise, 0, 2048), PitchTracking::noPitch) << "seed " << seed;
    }
}

TEST (PitchTracking, VoiceLikeTonesWithVibratoAcrossTheRange)
{
    const double rate = 44100.0;
    const int window = analysisWindowLength (rate);
    auto tracker = preparedTracker (rate);
    const double f0s[] = { 65.0, 82.4, 98.0, 110.0, 146.8, 196.0, 220.0, 261.6, 329.6, 392.0, 440.0, 523.3, 659.3, 784.0, 880.0, 1000.0 };
    for (double f0 : f0s)
    {
        const double depth = 30.0;
        const auto signal = dktest::voiceLike (f0, rate, (size_t) (rate * 1.2), depth);
        std::vector<double> errors;
        for (size_t start = 0; start + (size_t) window <= signal.size(); start += (size_t) window / 2)
        {
            const float note = track (tracker, signal, start, window);
            // The reference is the window's mean pitch: vibrato moves it across the window.
            double meanNote = 0.0;
            for (int i = 0; i < window; i += 16)
                meanNote += dktest::frequencyToNote (dktest::vibratoFrequency (f0, rate, (double) start + i, depth));
            meanNote /= window / 16;
            const double errorCents = 100.0 * ((double) note - meanNote);
            EXPECT_LT (std::abs (errorCents), 600.0) << "octave error at f0 " << f0 << " start " << start;
            errors.push_back (std::abs (errorCents));
        }
        std::nth_element (errors.begin(), errors.begin() + (long) errors.size() / 2, errors.end());
        EXPECT_LT (errors[errors.size() / 2], 5.0) << "median error at f0 " << f0;
    }
}

TEST (PitchTracking, EverySampleRateAnalysesItsWholeWindow)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        const int window = analysisWindowLength (rate);
        auto tracker = preparedTracker (rate);
        EXPECT_GE (tracker.getReservedWindow(), window);
        const auto signal = dktest::voiceLike (196.0, rate, (size_t) window);
        EXPECT_NEAR (track (tracker, signal, 0, window), dktest::frequencyToNote (196.0), 0.1) << rate;
    }
}

TEST (PitchTracking, WindowBeyondReservedSizeGivesNoPitchRatherThanOverrunning)
{
    PitchTracking tracker;
    tracker.prepare (1, 44100.0);
    const auto signal = dktest::sine (220.0, 44100.0, 16384);
    EXPECT_EQ (track (tracker, signal, 0, 16384), PitchTracking::noPitch);
    EXPECT_EQ (track (tracker, signal, 0, 32), PitchTracking::noPitch);
}

TEST (PitchTracking, PeaksNearTheTopOfTheSpectrumStayInsideTheArrays)
{
    // Energy right at the last analysed bins drives the refinement to its upper edge.
    auto tracker = preparedTracker (44100.0);
    const auto high = dktest::sine (22000.0, 44100.0, 2048);
    auto mixed = dktest::sine (21950.0, 44100.0, 2048);
    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i] += high[i];
    track (tracker, mixed, 0, 2048);
    for (int i = 0; i < tracker.getNumPeaks(); ++i)
        EXPECT_LE (tracker.getPeak (i).frequency, 22050.0f);
}

// A streamed analysis must find exactly what the analysis of the whole window finds,
// whatever blocks the samples come in, window after window, and after a reset (the
// samples before it count as silence).
TEST (PitchTracking, StreamedWindowsAreAnalysedExactlyAsWholeOnes)
{
    struct Case
    {
        double rate;
        int block;
        int resetAt; // sample of the stream at which the tracker is reset; -1 for none
    };
    const Case cases[] = { { 44100.0, 64, -1 }, { 48000.0, 37, -1 }, { 96000.0, 512, -1 }, { 48000.0, 1, 3000 }, { 192000.0, 100, 9000 } };
    for (const auto& c : cases)
    {
        const int window = analysisWindowLength (c.rate);
        const auto signal = dktest::voiceLike (196.0, c.rate, (size_t) window * 5, 40.0);
        PitchTracking streamed;
        streamed.prepare (1, c.rate);
        streamed.startStream (window);
        PitchTracking whole;
        whole.prepare (1, c.rate);

        int windows = 0;
        int silencedUntil = 0; // within the current window
        for (int pos = 0; pos < (int) signal.size();)
        {
            const int windowEnd = std::min ((int) signal.size(), pos + window - pos % window);
            const int take = dktest::chunkUpTo (pos, c.block, windowEnd, c.resetAt);
            streamed.push (signal.data() + pos, take);
            pos += take;
            if (pos == c.resetAt)
            {
                streamed.reset();
                silencedUntil = pos % window;
            }
            if (pos % window != 0)
                continue;

            streamed.analyseStream();
            std::vector<float> frame (signal.begin() + pos - window, signal.begin() + pos);
            std::fill (frame.begin(), frame.begin() + silencedUntil, 0.0f);
            silencedUntil = 0;
            whole.process (frame.data(), window);
            ++windows;

            const auto where = ::testing::Message() << "rate " << c.rate << ", block " << c.block << ", window " << windows;
            EXPECT_NE (whole.getDetectedNote(), PitchTracking::noPitch) << where;
            EXPECT_EQ (streamed.getDetectedNote(), whole.getDetectedNote()) << where;
            ASSERT_EQ (streamed.getNumPeaks(), whole.getNumPeaks()) << where;
            for (int i = 0; i < whole.getNumPeaks(); ++i)
            {
                EXPECT_EQ (streamed.getPeak (i).frequency, whole.getPeak (i).frequency) << where << ", peak " << i;
                EXPECT_EQ (streamed.getPeak (i).amplitude, whole.getPeak (i).amplitude) << where << ", peak " << i;
            }
        }
        EXPECT_EQ (windows, 5);
    }
}

TEST (PitchTracking, IncompleteStreamedWindowHasNoPitch)
{
    auto tracker = preparedTracker (48000.0);
    tracker.startStream (2048);
    const auto signal = dktest::sine (220.0, 48000.0, 4096);
    tracker.push (signal.data(), 2047);
    tracker.analyseStream();
    EXPECT_EQ (tracker.getDetectedNote(), PitchTracking::noPitch);
    // The next window starts afresh.
    tracker.push (signal.data(), 2048);
    tracker.analyseStream();
    EXPECT_NEAR (tracker.getDetectedNote(), 57.0f, 0.05f);
}
