// SPDX-License-Identifier: GPL-3.0-or-later
// Fences harmonies and corrections an octave (or a twelfth) off on vowels whose 2nd or 3rd
// harmonic leads the spectrum, anywhere in the range, in both latency modes.
#include "support/ShifterRun.h"
#include "support/Vowels.h"
#include "support/SungNotes.h"
#include "support/VoiceFixtures.h"
#include "support/MelodyMeasure.h"

#include <gtest/gtest.h>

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
