// SPDX-License-Identifier: GPL-3.0-or-later
// Fences voices that fall silent where the input has no pitch (a breath, a consonant).
#include "support/ShifterRun.h"
#include "support/Vowels.h"

#include <gtest/gtest.h>

#include <random>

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
            {
                double in = 0.0, out = 0.0;
                for (size_t i = c; i < c + frame; ++i)
                {
                    const float y = take.voices[v][i + (size_t) take.latency];
                    in += (double) m.samples[i] * m.samples[i];
                    out += (double) y * y;
                }
                EXPECT_NEAR (10.0 * std::log10 ((out + 1e-20) / (in + 1e-20)), 0.0, 3.0)
                    << "shift " << voices[v].pitch << (realTime ? " in real time" : "") << ", at " << (double) c / rate << " s";
            }
    }
}
