// Fences voices that leave a sung melody uncorrected, settle late on its notes, make its vibrato worse, or lose its level.
#include "support/MelodyMeasure.h"
#include "support/ShifterRun.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
const std::vector<int> cMajor { 0, 2, 4, 5, 7, 9, 11 };

const dktest::Melody& melody()
{
    static const auto sung = dktest::makeMelody();
    return sung;
}

/** Notes from 80 to 660 Hz, each once after a rest and once after a legato step. */
const dktest::Melody& settleMelody()
{
    static const auto sung = [] {
        std::vector<std::vector<dktest::MelodyPhraseNote>> phrases;
        int k = 0;
        for (int note : { 40, 45, 50, 55, 60, 64, 69, 72, 76 })
        {
            phrases.push_back ({ { note, 0.4, 0.0 } });
            phrases.push_back ({ { note + (k++ % 2 == 0 ? -4 : 3), 0.4, 0.0 }, { note, 0.4, 0.05 } });
        }
        return dktest::makeMelody ({}, phrases, 0.2);
    }();
    return sung;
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
        for (float speed : { 0.0f, 0.02f })
            for (int block : { 64, 512, 4096 })
            {
                const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, block, { { 0.0f, true } }, false, speed, scale.scale);
                const auto figures = dktest::scaleFigures (take.voices[0], m, take.latency, scale.degrees);
                EXPECT_GT (figures.frames, 1000);
                EXPECT_GE (figures.fraction(), 0.92) << scale.scale << ", speed " << speed << ", blocks of " << block;
                EXPECT_LT (figures.medianCents, 5.0) << scale.scale << ", speed " << speed << ", blocks of " << block;
            }
}

TEST (MelodyVoices, ShiftedNotesKeepTheInputsLevel)
{
    // An up-shifted grain is shorter than the period it is cut from and centred on its
    // pulse: on a voice whose energy gathers around the pulse it came out louder than the
    // input, by how much depending on the note.
    const auto& m = melody();
    const std::vector<dktest::ShiftedVoice> shifts { { 12.0f }, { 7.0f }, { -5.0f }, { -12.0f } };
    for (int block : { 64, 512 })
    {
        const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, block, shifts, false, 0.0f);
        for (size_t v = 0; v < shifts.size(); ++v)
        {
            const auto levels = dktest::noteLevels (take.voices[v], m, take.latency);
            ASSERT_EQ (levels.size(), m.notes.size());
            for (size_t k = 0; k < levels.size(); ++k)
                EXPECT_NEAR (levels[k], 0.0, 1.3) << "shift " << shifts[v].pitch << ", note " << m.notes[k].writtenNote << ", blocks of " << block;
        }
    }
}
