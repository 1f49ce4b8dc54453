// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a correction speed that does not lag the correction behind the singer: slow speeds
// must let a vibrato through and settle a detuned note gradually, fast ones flatten both; and
// a correction that flips a semitone where the singer stays just short of the midpoint.
#include "support/MelodyMeasure.h"
#include "support/ShifterRun.h"
#include "support/SungNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
const dktest::Melody& vibratoNotes()
{
    static const auto sung = dktest::makeVibratoNotes();
    return sung;
}

const dktest::Melody& detunedNotes()
{
    static const auto sung = dktest::makeAlternatingDetunedNotes();
    return sung;
}

dktest::ShifterTake corrected (const dktest::Melody& m, float speed, bool realTime = false, int block = 64)
{
    return dktest::runShifterVoices (m.samples, m.options.sampleRate, block, { { 0.0f, true } }, realTime, speed);
}

/** A corrected voice whose correction time follows speeds, one value a sample, as a
    modulation source moving it would; channel 0 of the voice. */
std::vector<float> correctedWithSpeeds (const dktest::Melody& m, const std::vector<float>& speeds, int& latency)
{
    dktest::BareShifter shifter;
    shifter.prepare (1, m.options.sampleRate);
    PitchShifterPSOLAParameters<dktest::NoVoicePostParameters> records;
    dktest::setUpVoices (shifter, records, { { 0.0f, true } }, 0.0f);
    latency = shifter.getVoiceLatency();
    const int block = 64;
    std::vector<float> out (m.samples.size()), work ((size_t) block);
    for (size_t pos = 0; pos < m.samples.size(); pos += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, m.samples.size() - pos);
        std::copy (m.samples.begin() + (long) pos, m.samples.begin() + (long) pos + n, work.begin());
        records.voices[0].correctionTime.setBuffer (speeds.data() + pos);
        float* channels[] = { work.data() };
        shifter.process (channels, 1, n, records);
        std::copy (shifter.getVoice (0).getOutput (0), shifter.getVoice (0).getOutput (0) + n, out.begin() + (long) pos);
    }
    return out;
}

float largestStep (const std::vector<float>& x)
{
    float largest = 0.0f;
    for (size_t i = 1; i < x.size(); ++i)
        largest = std::max (largest, std::abs (x[i] - x[i - 1]));
    return largest;
}
} // namespace

TEST (CorrectionSpeed, SlowSpeedsLetAVibratoThroughFastOnesFlattenIt)
{
    // The correction glides towards where the pitch is over the correction time, so it
    // lags a vibrato as a first-order filter of that time constant would: the vibrato's
    // depth that comes through is what such a lag passes. It once followed every period
    // at any speed, and a 200 ms correction flattened a vibrato as hard as speed 0.
    const auto& m = vibratoNotes();
    const double meanRate = (5.5 + 5.7 + 5.85 + 6.0) / 4.0;
    const auto hard = corrected (m, 0.0f);
    const auto onScale = dktest::scaleFigures (hard.voices[0], m, hard.latency, {});
    EXPECT_GT (onScale.frames, 1000);
    EXPECT_GE (onScale.fraction(), 0.9);
    for (float speed : { 0.02f, 0.05f, 0.1f, 0.2f })
    {
        const auto take = corrected (m, speed);
        // From well after the glide from the last note's correction.
        const auto figures = dktest::vibratoFigures (take.voices[0], m, take.latency, 0.1 + 2.0 * speed);
        EXPECT_GT (figures.frames, 500);
        EXPECT_NEAR (figures.depthThrough, dktest::firstOrderPassed (speed, meanRate), 0.15) << "speed " << speed;
        if (speed >= 0.2f)
        {
            EXPECT_LE (figures.medianFromInput, 8.0);
        }
    }
}

TEST (CorrectionSpeed, ADetunedNoteSettlesAsTheGlideMakesIt)
{
    // Notes 35 cents sharp and flat in turn, each after a rest: each correction glides
    // from the last note's over the correction time, so a note settles that much later
    // than at speed 0, neither at once nor far beyond.
    const auto& m = detunedNotes();
    const auto settle = [&m] (float speed) {
        const auto take = corrected (m, speed);
        return std::round (1000.0 * dktest::median (dktest::settleTimes (take.voices[0], m, take.latency, 0.0, true)));
    };
    const double hard = settle (0.0f);
    EXPECT_LE (hard, 40.0);
    for (float speed : { 0.02f, 0.05f, 0.1f, 0.2f })
    {
        const double ms = settle (speed), speedMs = 1000.0 * speed;
        EXPECT_GE (ms, std::round (0.5 * speedMs) + hard) << "speed " << speedMs << " ms";
        EXPECT_LE (ms, std::round (2.5 * speedMs) + hard) << "speed " << speedMs << " ms";
    }
}

TEST (CorrectionSpeed, AModulatedSpeedMovesTheLagSmoothly)
{
    // A speed an LFO sweeps between 20 and 200 ms: each glide starts from where the
    // correction stands, so the output never steps further than with the speed held.
    const auto& m = vibratoNotes();
    std::vector<float> speeds (m.samples.size());
    for (size_t i = 0; i < speeds.size(); ++i)
        speeds[i] = 0.11f + 0.09f * (float) std::sin (6.283185307179586 * 3.0 * (double) i / m.options.sampleRate);
    int latency = 0;
    const auto swept = correctedWithSpeeds (m, speeds, latency);
    float held = 0.0f;
    for (float speed : { 0.0f, 0.02f, 0.2f })
        held = std::max (held, largestStep (corrected (m, speed).voices[0]));
    EXPECT_LE (largestStep (swept), held);
    EXPECT_GT (largestStep (swept), 0.0f);
}

TEST (CorrectionSpeed, ANoteSungNearTheMidpointStaysOnItsNote)
{
    // Notes 44 to 49 cents off, each after a rest, some within a few cents of the note
    // before: the detected note, held over the pause, was still the last note's when the
    // new one began, the scale note was chosen from it and held all through the note.
    // Chromatic, and in a scale where the next semitone is a degree too. In real time the
    // marks stayed voiced through the rest, so nothing told the voice a new note began.
    const auto m = dktest::makeHoveringNotes();
    for (const bool realTime : { false, true })
    {
        for (const char* scale : { "Chromatic", "Major" })
        {
            const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, { { 0.0f, true } }, realTime, 0.0f, scale);
            const auto figures = dktest::offNoteFigures (take.voices[0], m, take.latency, 0.06);
            const auto where = ::testing::Message() << scale << ", real time " << realTime;
            EXPECT_GT (figures.frames, 1000) << where;
            EXPECT_LE (figures.outputOff, figures.inputOff) << where;
            EXPECT_LT (figures.longestOutputRun, 2) << where;
        }
    }
}

TEST (CorrectionSpeed, ADriftingNoteSettlesLikeASteadyOne)
{
    // Each note begins after a rest, through which the tracker kept reporting the last
    // note's decay: the marks stayed voiced at that note's period and were counted at it
    // for a window into the new note, so the corrected voice held the last note until the
    // tracker caught up. A note drifting 45 cents across its length took half as long
    // again as a steady one to settle. Every note, not only most: a note's first detected
    // note, read from a window that held little more than its attack, lay past the
    // midpoint where the singer was not, and the scale note chosen from it was held against
    // the input's periods until the next window came, 50 ms into the note.
    const auto m = dktest::makeDriftingNotes();
    const auto take = corrected (m, 0.0f);
    const auto times = dktest::settleTimes (take.voices[0], m, take.latency, 0.0, true);
    EXPECT_LE (dktest::median (times), 0.035);
    EXPECT_LE (*std::max_element (times.begin(), times.end()), 0.035);
}
