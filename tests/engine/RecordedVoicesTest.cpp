// SPDX-License-Identifier: GPL-3.0-or-later
// Fences voices that lose or jump in level, or leave their pitch, on recordings of real voices.
#include "support/MelodyMeasure.h"
#include "support/ShifterRun.h"
#include "support/SungNotes.h"
#include "support/VoiceFixtures.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
const std::vector<dktest::ShiftedVoice>& everyVoice()
{
    static const std::vector<dktest::ShiftedVoice> voices { { 0.0f, true }, { 12.0f }, { 7.0f }, { 4.0f }, { -5.0f }, { -12.0f } };
    return voices;
}

/** How far the grain rule lets an octave-down voice's peaks rise: its grains lie twice as
    far apart as the period they rise and fall over, and make up the gaps' mean power with
    sqrt (spacing / period), 3 dB. No down-shifted voice goes beyond it. */
const double octaveDownRiseDb = 10.0 * std::log10 (2.0);

/** A shifted voice's bound on the sung Oohs: its median error and its share of frames
    more than 50 cents off, against the input's own pitch track shifted by the interval. */
struct HarmonyBound
{
    float shift;
    double medianCents, offShare;
};

void expectSungHarmoniesWithin (const std::vector<HarmonyBound>& bounds, bool realTime)
{
    for (const char* file : { "oohs-in-tune.wav", "oohs-sharp.wav" })
    {
        const auto m = dktest::loadVoiceMelody (file);
        std::vector<dktest::ShiftedVoice> voices;
        for (const auto& b : bounds)
            voices.push_back ({ b.shift });
        const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, voices, realTime, 0.0f);
        for (size_t v = 0; v < voices.size(); ++v)
        {
            const auto h = dktest::harmonyFigures (take.voices[v], m, take.latency, bounds[v].shift);
            const auto where = ::testing::Message() << file << ", shift " << bounds[v].shift;
            EXPECT_GT (h.frames, 900) << where;
            EXPECT_LE (h.medianCents, bounds[v].medianCents) << where;
            EXPECT_LE (h.offShare(), bounds[v].offShare) << where;
        }
    }
}
/** Each speech file a fifth up: at least withinShare of its voiced frames within 10 cents of
    the input's own pitch shifted, and no two frames in a row near the input's own pitch. */
void expectSpokenFifthsWithin (bool realTime, double withinShare)
{
    for (const char* file : { "speech-front-center.wav", "speech-rear-left.wav", "speech-side-right.wav" })
    {
        double rate = 0.0;
        const auto x = dktest::loadSpeech (file, rate);
        const auto take = dktest::runShifterVoices (x, rate, 64, { { 7.0f } }, realTime, 0.0f);
        const auto h = dktest::speechHarmonyFigures (take.voices[0], x, rate, take.latency, 7.0);
        EXPECT_GT (h.frames, 70) << file;
        EXPECT_GE (h.withinShare(), withinShare) << file;
        EXPECT_EQ (h.nearInputPairs, 0) << file;
    }
}
} // namespace

TEST (RecordedVoices, AttacksDoNotJumpAboveTheInput)
{
    // A smooth wave's crest wanders from period to period, and a mark moving onto another
    // crest was taken for an onset: the voice put a second grain a few samples after one
    // already sounding, and the note came out up to twice as loud. A long grain of the
    // last note, still falling under short ones of the next, added up the same way.
    for (const char* file : { "oohs-in-tune.wav", "oohs-sharp.wav" })
    {
        const auto m = dktest::loadVoiceMelody (file);
        for (bool realTime : { false, true })
        {
            const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, everyVoice(), realTime, 0.0f);
            for (size_t v = 0; v < everyVoice().size(); ++v)
            {
                const auto& voice = everyVoice()[v];
                const auto rise = dktest::levelRise (take.voices[v], m, take.latency);
                const auto where = ::testing::Message() << file << ", shift " << voice.pitch << (voice.corrected ? " corrected" : "") << ", real time " << realTime;
                EXPECT_LT (rise.peak, 1.0f) << where;
                // x42's fat1 corrects these files with 27 and 35 such frames; most are
                // frames where the sampled voice's own level dips for a moment. Real-time
                // marks are not on the pulses, and their crossfades fill more of the dips.
                // A real-time octave, fifth or third up is brought to the input's level (no
                // longer 3 to 5 dB or up to 4 dB under it), where the low notes' 5 ms frames,
                // shorter than their periods, swing above the input's as rubberband R3's do
                // (its octave 72 and 75 such frames, its fifth 76 and 79).
                const bool liftedUp = realTime && voice.pitch > 0.0f;
                const int overBound = liftedUp ? 70 : realTime ? 55
                                                               : 45;
                EXPECT_LE (rise.over, overBound) << where;
                if (voice.corrected)
                {
                    EXPECT_LE (rise.worstPeak, 1.5) << where;
                }
                else if (voice.pitch < 0.0f)
                {
                    EXPECT_LE (rise.worstPeak, octaveDownRiseDb + 0.6) << where;
                }
            }
        }
    }
}

TEST (RecordedVoices, EveryShiftKeepsTheInputsLevel)
{
    // Grains of a real voice do not carry the same wave from one to the next: their
    // crossfades add powers, not amplitudes, and an octave up cancels the fundamental
    // between grains half a period apart. Shifted voices came out 1 to 2 dB quiet.
    // In real time an octave up's grains, a period long, peaked wherever the counted
    // marks fell in the input's period; where that was between two crests of an "oo",
    // whole notes fell by 5 to 10 dB.
    // Levels leave out the offsets: an octave up's grains, shorter than the input's period
    // and centred on the crest of a near-sine, carried the crest's sign as an offset that
    // the level counted; without it (as the voice's tone filter or any desk plays it) an
    // octave up of the "oo" came out 3.4 to 6.2 dB quiet, a fifth up 0.9 to 1.7 dB.
    // In real time a grain cannot read ahead of its mark to take its offset out and weigh
    // its level: an octave up kept what a one-period grain leaves of a near-sine (half its
    // amplitude at the new pitch), raised by the level stage's bound, and its notes came out
    // 2.8 to 5.5 dB quiet.
    // In real time a fifth up's grains, shorter than the period, were read from wherever the
    // count left the mark in it, and the voice's fundamental gathered the input's first two
    // harmonics by their phases there: notes came out up to 3.9 dB quiet. Lifted, a note of
    // the near-sine "oo" keeps what the grains leave of a sine (-1.6 dB).
    // An octave down of the in-tune "oo" keeps a note at -1.55 dB for the same reason.
    // The sharp "ah" is held out for the shifts down: an octave down is not raised beyond
    // the peaks its grain rule gives (see octaveDownRiseDb), and one of its notes stays
    // at -1.9 dB. Its major third up has a note at -1.5 to -1.7 dB, where its rough
    // periods differ from one to the next and a grain is not raised.
    struct Case
    {
        std::vector<const char*> files;
        bool realTime;
        std::vector<dktest::ShiftedVoice> shifts;
        double lowest, highest;
    };
    const std::vector<const char*> oohs { "oohs-in-tune.wav", "oohs-sharp.wav" };
    const Case cases[] = { { oohs, false, { { 12.0f }, { 7.0f }, { 4.0f }, { -5.0f } }, -1.5, 1.5 },
                           { oohs, false, { { -12.0f } }, -1.6, 1.5 },
                           { { "aahs-sharp.wav" }, false, { { 12.0f }, { 7.0f } }, -1.5, 1.5 },
                           { { "aahs-sharp.wav" }, false, { { 4.0f } }, -1.7, 1.5 },
                           { oohs, true, { { 12.0f } }, -1.5, 1.5 },
                           { oohs, true, { { 7.0f }, { 4.0f } }, -1.7, 1.5 } };
    for (const auto& c : cases)
        for (const char* file : c.files)
        {
            const auto m = dktest::loadVoiceMelody (file);
            const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, c.shifts, c.realTime, 0.0f);
            for (size_t v = 0; v < c.shifts.size(); ++v)
            {
                const auto where = ::testing::Message() << file << ", shift " << c.shifts[v].pitch << ", real time " << c.realTime;
                for (double level : dktest::noteLevels (take.voices[v], m, take.latency, 0.1))
                {
                    EXPECT_GE (level, c.lowest) << where;
                    EXPECT_LE (level, c.highest) << where;
                }
                // An offset that changes with the notes thumps at every note change once a
                // high-pass later in the chain takes it out. (A held part that is no whole
                // number of a low note's periods leaves a mean of -45 to -33 dB in any
                // voice, the input's own included.)
                if (! c.realTime)
                {
                    for (double offset : dktest::noteOffsets (take.voices[v], m, take.latency, 0.1))
                        EXPECT_LT (offset, -30.0) << where;
                }
            }
        }
}

TEST (RecordedVoices, ARealTimeCorrectionStaysOnTheSungNote)
{
    // In real time the voice took the singer's pitch from the distance between two
    // pulses: a low sampled voice has several crests a period, the distances wandered by
    // half a semitone, and the first note (D2, sung in tune) was held on C#2 for 65 ms.
    const auto m = dktest::loadVoiceMelody ("oohs-in-tune.wav");
    const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, { { 0.0f, true } }, true, 0.0f);
    const auto figures = dktest::offNoteFigures (take.voices[0], m, take.latency, 0.06);
    EXPECT_GT (figures.frames, 500);
    EXPECT_EQ (figures.inputOff, 0);
    EXPECT_LT (figures.longestOutputRun, 2);
}

TEST (RecordedVoices, ACorrectionUnderTheTrackersSubharmonicStaysOnTheSungNote)
{
    // The tracker reads a D3 of the sharp "oo" a twelfth low for a window: marks voiced
    // there took their scale note from single periods, which stray by more than half a
    // semitone at a smooth wave's onset, and the D3, sung 30 cents sharp, went 60 to 100
    // cents sharp for 20 ms (4 frames). Only the D3s are counted: the other notes' choices
    // near the midpoint between two notes are not at issue here.
    const auto m = dktest::loadVoiceMelody ("oohs-sharp.wav");
    const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, { { 0.0f, true } }, false, 0.0f);
    int frames = 0, off = 0;
    for (const auto& pair : dktest::pitchPairs (take.voices[0], m, take.latency, 0.06))
    {
        const double written = m.notes[pair.note].writtenNote;
        if (written != 50.0 || ! (pair.output > 0.0))
            continue;
        ++frames;
        off += std::abs (dktest::frequencyToNote (pair.output) - written) > 0.5 ? 1 : 0;
    }
    EXPECT_GT (frames, 40);
    EXPECT_LE (off, 2) << "of " << frames << " frames";
}

TEST (RecordedVoices, HarmoniesFollowTheInputsOwnPitchMidNote)
{
    // The crest of a smooth "oo" wave wanders from period to period: marks put on it spaced
    // the grains by the wandering, and a harmony of a low note sang 20 to 30 cents flat for
    // whole notes; the tracker's octave or twelfth below a new note cut it at two or three
    // periods. A window the tracker read two octaves or a twelfth below a sung D3 left its
    // marks unvoiced, and every voice copied the input unshifted for 40 ms; a lag of three
    // or four periods was kept where a single period repeated nearly as well. Measured
    // against the input's own pitch track, shifted by the interval.
    expectSungHarmoniesWithin ({ { 12.0f, 4.0, 0.03 }, { 7.0f, 2.5, 0.025 }, { 4.0f, 3.0, 0.03 }, { -5.0f, 3.5, 0.035 }, { -12.0f, 3.5, 0.07 } }, false);
}

TEST (RecordedVoices, RealTimeHarmoniesKeepToTheInputsOwnPeriod)
{
    // Real-time grains are read from their marks on, and the marks were counted at the
    // tracker's note, a window's mean that reaches a new note a window late: the grains'
    // content slid a period against them every few marks after each note change, and
    // the voice had no clear pitch there. Sung notes (frames more than 50 cents off the
    // input's own pitch shifted, and the median error), then spoken syllables (voiced
    // frames within 10 cents: 6 % on one file).
    expectSungHarmoniesWithin ({ { 7.0f, 3.5, 0.09 }, { 4.0f, 3.0, 0.08 } }, true);
    expectSpokenFifthsWithin (true, 0.3);
}

TEST (RecordedVoices, ARealTimeOctaveUpFollowsSpokenSyllables)
{
    // A real-time octave up's grains are cut around a chain of the input's crests, drawn
    // after the crests found. Over a spoken glide the crests move on further each period
    // than the period measured before them, and grains spaced at that period alone sang 60
    // to 90 cents sharp of a falling syllable for 25 ms. Voiced frames more than 50 cents off
    // the input's own pitch an octave up (7 and 9 of about a hundred on the first two files).
    // A real-time grain reads nothing that has not arrived, so the fastest rises stay off:
    // the third file, with most of them, is only held where it is. Its first syllable opens
    // on periods with two peaks of about one height taking turns being the highest, and a
    // chain that leapt between them left the octave up with no pitch in 3 of its 15 frames.
    struct Case
    {
        const char* file;
        double seconds; // of the file's start; 0: all of it
        double offShare;
    };
    const Case cases[] = { { "speech-rear-left.wav", 0.0, 0.05 },
                           { "speech-side-right.wav", 0.0, 0.05 },
                           { "speech-front-center.wav", 0.0, 0.25 },
                           { "speech-front-center.wav", 0.25, 0.07 } };
    for (const auto& [file, seconds, offShare] : cases)
    {
        double rate = 0.0;
        auto x = dktest::loadSpeech (file, rate);
        if (seconds > 0.0)
            x.resize ((size_t) (seconds * rate));
        const auto take = dktest::runShifterVoices (x, rate, 64, { { 12.0f } }, true, 0.0f);
        const auto h = dktest::speechHarmonyFigures (take.voices[0], x, rate, take.latency, 12.0);
        EXPECT_GT (h.frames, seconds > 0.0 ? 10 : 70) << file;
        EXPECT_LE (h.offShare(), offShare) << file << " (" << seconds << " s): " << h.offBy50 << " of " << h.frames
                                           << " frames more than 50 cents off";
    }
}

TEST (RecordedVoices, SpokenSyllablesKeepTheirPitchOutsideRealTime)
{
    // A spoken syllable's pitch glides: three of its periods lay 6 % off three times the last
    // one, and a lag that far below the last period, refused as no multiple of it, left the
    // marks at the last period while the voice moved on. Voiced frames within 10 cents of the
    // input's own pitch shifted a fifth up.
    expectSpokenFifthsWithin (false, 0.75);
}

TEST (RecordedVoices, MarksKeepToTheSungPeriodsAtNoteChanges)
{
    // Where the tracker's note lagged a new one, the held input's period took over; on a
    // smooth "oo" the search took the wave's first few samples, which hardly differ from
    // one another, for a period, and counted marks 15 samples apart (a note above 100). No
    // voiced mark lies closer to the last than half the highest sung note's period.
    for (const char* file : { "oohs-in-tune.wav", "oohs-sharp.wav" })
    {
        const auto m = dktest::loadVoiceMelody (file);
        double highestHz = 0.0;
        for (const auto& note : m.notes)
            highestHz = std::max (highestHz, 440.0 * std::pow (2.0, (note.writtenNote + 0.5 - 69.0) / 12.0));
        const double shortestPeriod = m.options.sampleRate / highestHz;

        dktest::BareShifter shifter;
        shifter.prepare (1, m.options.sampleRate);
        PitchShifterPSOLAParameters<dktest::NoVoicePostParameters> records;
        records.append()->pitch.setConstant (7.0f);
        std::vector<float> block (64);
        double shortest = 1.0e9;
        int voicedMarks = 0;
        for (size_t pos = 0; pos + block.size() <= m.samples.size(); pos += block.size())
        {
            std::copy (m.samples.begin() + (long) pos, m.samples.begin() + (long) (pos + block.size()), block.begin());
            float* channels[] = { block.data() };
            shifter.process (channels, 1, (int) block.size(), records);
            // A mark's period is final once the next mark is placed.
            const auto& marks = shifter.getMarks();
            for (size_t k = 0; k + 1 < marks.size(); ++k)
                if (marks[k].voiced && marks[k + 1].voiced && marks[k].position < 0 && marks[k].position >= -(int) block.size())
                {
                    shortest = std::min (shortest, marks[k].pitchPeriod());
                    ++voicedMarks;
                }
        }
        EXPECT_GT (voicedMarks, 1000) << file;
        EXPECT_GE (shortest, 0.5 * shortestPeriod) << file;
    }
}

TEST (RecordedVoices, HarmoniesAreNoRougherThanTheirInputBeyondAFewDecibels)
{
    // Grains cut at a wandering crest join at another phase every period: the energy
    // between the harmonics rose 4 to 8 dB above the input's (octave up and down, and a
    // fifth). Per note over its core, the energy between the harmonics of the input's own
    // pitch shifted, against all of it; the median over the notes.
    const auto m = dktest::loadVoiceMelody ("oohs-sharp.wav");
    const double input = dktest::roughnessDb (m.samples, m, 0, 0.0, false);
    const std::vector<dktest::ShiftedVoice> voices { { 12.0f }, { 7.0f }, { -12.0f } };
    const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, voices, false, 0.0f);
    for (size_t v = 0; v < voices.size(); ++v)
        EXPECT_LE (dktest::roughnessDb (take.voices[v], m, take.latency, voices[v].pitch, false), input + 3.0) << "shift " << voices[v].pitch;
}
