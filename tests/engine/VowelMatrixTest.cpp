// SPDX-License-Identifier: GPL-3.0-or-later
// Fences harmonies and corrections an octave (or a twelfth) off on vowels whose 2nd or 3rd
// harmonic leads the spectrum, anywhere in the range, in both latency modes.
#include "support/ShifterRun.h"
#include "support/Vowels.h"
#include "support/SungNotes.h"
#include "support/VoiceFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
const float harmonyShifts[] = { 12.0f, 7.0f, 4.0f, -5.0f, -12.0f };

bool printing()
{
    return std::getenv ("DK_PRINT_VOWELS") != nullptr;
}

struct MatrixCount
{
    int notes = 0, off = 0;
};

/** Runs every harmony over one formant set's vowels and counts the notes that are off after
    they settle (or never settle); prints each off note when asked. */
MatrixCount harmoniesOff (const dktest::FormantSet& set, bool realTime, int block)
{
    const auto m = dktest::makeVowelNotes (set, dktest::vowelNotes (set));
    std::vector<dktest::ShiftedVoice> voices;
    for (float s : harmonyShifts)
        voices.push_back ({ s });
    const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, block, voices, realTime, 0.0f);
    MatrixCount count;
    for (size_t v = 0; v < voices.size(); ++v)
    {
        const auto figures = dktest::heldNoteFigures (take.voices[v], m, take.latency, harmonyShifts[v], false);
        for (const auto& f : figures)
        {
            ++count.notes;
            const bool off = f.off();
            count.off += off ? 1 : 0;
            if (printing() && (off || std::getenv ("DK_PRINT_VOWELS")[0] == 'a'))
            {
                int leading = 1;
                const double lead = dktest::harmonicLeadDb (set, 440.0 * std::pow (2.0, (f.note - 69) / 12.0), leading);
                std::printf ("%-9s %s %+3.0f note %2d (H%d %+5.1f dB): settle %6.3f s, off frames %2d, median %6.1f c\n", set.name.c_str(),
                             realTime ? "RT " : "out", harmonyShifts[v], f.note, leading, lead, f.settleSeconds, f.framesOffAfter,
                             f.medianCents);
            }
        }
    }
    return count;
}

MatrixCount correctionsOff (const dktest::FormantSet& set, bool realTime, double cents)
{
    const auto m = dktest::makeVowelNotes (set, dktest::vowelNotes (set), cents);
    const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, { { 0.0f, true } }, realTime, 0.0f);
    MatrixCount count;
    for (const auto& f : dktest::heldNoteFigures (take.voices[0], m, take.latency, 0.0, true))
    {
        ++count.notes;
        const bool off = f.off();
        count.off += off ? 1 : 0;
        if (printing() && (off || std::getenv ("DK_PRINT_VOWELS")[0] == 'a'))
            std::printf ("%-9s %s corrected %+3.0f c note %2d: settle %6.3f s, off frames %2d, median %6.1f c\n", set.name.c_str(),
                         realTime ? "RT " : "out", cents, f.note, f.settleSeconds, f.framesOffAfter, f.medianCents);
    }
    return count;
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
    for (bool realTime : { false, true })
        for (const auto& set : dktest::vowelFormantSets())
        {
            const auto count = harmoniesOff (set, realTime, 64);
            EXPECT_EQ (count.off, 0) << set.name << (realTime ? ", real time" : "") << ": " << count.off << " of " << count.notes;
        }
}

TEST (VowelMatrix, CorrectedVowelsSettleOnEveryNote)
{
    for (bool realTime : { false, true })
        for (const auto& set : dktest::vowelFormantSets())
            for (double cents : { 35.0, -30.0 })
            {
                const auto count = correctionsOff (set, realTime, cents);
                EXPECT_EQ (count.off, 0) << set.name << (realTime ? ", real time" : "") << ", sung " << cents << " c: " << count.off << " of "
                                         << count.notes;
            }
}

#include "support/Melody.h"
TEST (DebugMarks, SameAtBlockSizes)
{
    const auto m = dktest::makeMelody();
    auto marksOf = [&] (int block) {
        dktest::BareShifter shifter;
        shifter.prepare (1, m.options.sampleRate);
        PitchShifterPSOLAParameters<dktest::NoVoicePostParameters> records;
        dktest::setUpVoices (shifter, records, { { 12.0f, true } }, 0.0f);
        std::vector<std::string> out;
        std::vector<float> work ((size_t) block);
        for (size_t pos = 0; pos + (size_t) block <= m.samples.size(); pos += (size_t) block)
        {
            std::copy (m.samples.begin() + (long) pos, m.samples.begin() + (long) pos + block, work.begin());
            float* ch[] = { work.data() };
            shifter.process (ch, 1, block, records);
            for (const auto& k : shifter.getMarks())
                if (k.position < 0 && k.position >= -block)
                {
                    char line[200];
                    std::snprintf (line, sizeof line, "%ld v%d p%d e%.3f s%d n%.2f", (long) pos + block + k.position, (int) k.voiced, k.period,
                                   k.estimate.period, (int) k.estimate.source, k.estimate.trackedNote);
                    out.push_back (line);
                }
        }
        return out;
    };
    const auto a = marksOf (64), b = marksOf (512);
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i])
        {
            ADD_FAILURE() << i << ": " << a[i] << " | " << b[i];
            break;
        }
}
#include "support/TestSignals.h"
TEST (DebugMarks, Print)
{
    const double rate = std::getenv ("MELODY") || std::getenv ("FILE") || std::getenv ("SET") || std::getenv ("DRIFT") ? 48000.0 : 44100.0;
    double fileRate = 0.0;
    const auto& vowelSet = dktest::vowelFormantSets()[(size_t) std::atoi (std::getenv ("SET") ? std::getenv ("SET") : "0")];
    const auto input = std::getenv ("SET") ? dktest::makeVowelNotes (vowelSet, std::getenv ("NOTE") ? std::vector<int> { std::atoi (std::getenv ("PREV") ? std::getenv ("PREV") : "56"), std::atoi (std::getenv ("NOTE")) } : dktest::vowelNotes (vowelSet), std::getenv ("CENTS") ? std::atof (std::getenv ("CENTS")) : 0.0).samples : std::getenv ("FILE") ? dktest::readMonoWav (dktest::voiceFixturePath (std::getenv ("FILE")), fileRate) : std::getenv ("MELODY") ? dktest::makeMelody().samples : std::getenv ("DRIFT") ? dktest::makeDriftingNotes().samples : dktest::voiceLike (std::getenv ("F0") ? std::atof (std::getenv ("F0")) : rate / 200.0, rate, (size_t) (rate * 1.0));
    dktest::BareShifter shifter;
    shifter.prepare (1, rate);
    PitchShifterPSOLAParameters<dktest::NoVoicePostParameters> records;
    dktest::setUpVoices (shifter, records, { { 0.0f } }, 0.0f);
    const int block = 512;
    std::vector<float> work ((size_t) block);
    for (size_t pos = 0; pos + (size_t) block <= input.size(); pos += (size_t) block)
    {
        std::copy (input.begin() + (long) pos, input.begin() + (long) pos + block, work.begin());
        float* ch[] = { work.data() };
        shifter.process (ch, 1, block, records);
        if (pos > (size_t) std::atoi (std::getenv ("FROM") ? std::getenv ("FROM") : "0") && pos < (size_t) std::atoi (std::getenv ("FROM") ? std::getenv ("FROM") : "0") + (std::getenv ("ALL") ? 100000000 : 6000))
            for (const auto& k : shifter.getMarks())
                if (k.position < 0 && k.position >= -block)
                    std::printf ("%ld v%d p%d x%.3f o%.3f e%.3f l%.3f s%d n%.2f\n", (long) pos + block + k.position, (int) k.voiced, k.period, k.exactPeriod, k.offset,
                                 k.estimate.period, k.estimate.likeness, (int) k.estimate.source, k.estimate.trackedNote);
    }
}
#include "support/MelodyMeasure.h"
TEST (DebugMarks, Levels)
{
    const auto m = dktest::makeMelody();
    const float shift = std::getenv ("SHIFT") ? (float) std::atof (std::getenv ("SHIFT")) : 12.0f;
    const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, { { shift } }, false, 0.0f);
    const auto levels = dktest::noteLevels (take.voices[0], m, take.latency);
    for (size_t k = 0; k < levels.size(); ++k)
        std::printf ("note %d level %.2f\n", (int) m.notes[k].writtenNote, levels[k]);
    const auto& note = m.notes[0];
    for (size_t c = note.settled; c + 960 < note.end; c += 960)
    {
        double a = 0, b = 0;
        for (size_t i = c; i < c + 960; ++i)
        {
            a += m.samples[i] * m.samples[i];
            b += take.voices[0][i + (size_t) take.latency] * take.voices[0][i + (size_t) take.latency];
        }
        std::printf ("  %zu: %.2f dB\n", c, 10 * std::log10 (b / a));
    }
}
TEST (DebugMarks, Grains)
{
    const auto m = dktest::makeMelody();
    dktest::BareShifter shifter;
    shifter.prepare (1, m.options.sampleRate);
    PitchShifterPSOLAParameters<dktest::NoVoicePostParameters> records;
    dktest::setUpVoices (shifter, records, { { 7.0f } }, 0.0f);
    const int block = 64;
    const size_t from = (size_t) std::atoi (std::getenv ("FROM") ? std::getenv ("FROM") : "0");
    std::vector<float> work ((size_t) block);
    for (size_t pos = 0; pos + (size_t) block <= m.samples.size() && pos < from + 1500; pos += (size_t) block)
    {
        std::copy (m.samples.begin() + (long) pos, m.samples.begin() + (long) pos + block, work.begin());
        float* ch[] = { work.data() };
        shifter.process (ch, 1, block, records);
        if (pos >= from)
        {
            const auto& v = shifter.getVoice (0);
            for (int g = 0; g < v.getNumGrains(); ++g)
            {
                const auto& gr = v.getGrain (g);
                if (true)
                    std::printf ("%zu: t%d a%d P%d L%d R%d lev%.2f pl%d v%d\n", pos, gr.synthesisPosition, gr.analysisPosition, gr.analysisPeriod, gr.leftLength,
                                 gr.rightLength, gr.level, gr.played, (int) gr.voiced);
            }
        }
    }
}
#include "support/VoiceFixtures.h"
TEST (DebugMarks, Scoreboard)
{
    const float shifts[] = { 12.0f, 7.0f, 4.0f, -5.0f, -12.0f };
    for (bool realTime : { false, true })
    {
        for (const char* file : { "oohs-in-tune.wav", "oohs-sharp.wav", "aahs-sharp.wav" })
        {
            const auto m = dktest::loadVoiceMelody (file);
            std::vector<dktest::ShiftedVoice> voices;
            for (float s : shifts)
                voices.push_back ({ s });
            const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, voices, realTime, 0.0f);
            std::printf ("%s %-16s", realTime ? "RT " : "out", file);
            for (size_t v = 0; v < voices.size(); ++v)
            {
                const auto h = dktest::harmonyFigures (take.voices[v], m, take.latency, shifts[v]);
                const auto lv = dktest::noteLevels (take.voices[v], m, take.latency, 0.1);
                std::printf (" | %+3.0f %5.2f%% %4.1fc %+5.2f..%+5.2f", shifts[v], 100 * h.offShare(), h.medianCents, *std::min_element (lv.begin(), lv.end()),
                             *std::max_element (lv.begin(), lv.end()));
            }
            std::printf ("\n");
        }
        std::printf ("%s speech +7 within10:", realTime ? "RT " : "out");
        for (const char* file : { "speech-front-center.wav", "speech-rear-left.wav", "speech-side-right.wav" })
        {
            double rate = 0.0;
            const auto x = dktest::loadSpeech (file, rate);
            const auto take = dktest::runShifterVoices (x, rate, 64, { { 7.0f } }, realTime, 0.0f);
            const auto h = dktest::speechHarmonyFigures (take.voices[0], x, rate, take.latency, 7.0);
            std::printf (" %5.1f%% (pairs %d)", 100 * h.withinShare(), h.nearInputPairs);
        }
        std::printf ("\n");
        int off = 0, notes = 0;
        for (const auto& set : dktest::vowelFormantSets())
        {
            const auto c = harmoniesOff (set, realTime, 64);
            off += c.off;
            notes += c.notes;
        }
        std::printf ("%s vowel harmonies off %d of %d\n", realTime ? "RT " : "out", off, notes);
    }
}
TEST (DebugMarks, OffFrames)
{
    const char* file = std::getenv ("FILE") ? std::getenv ("FILE") : "oohs-in-tune.wav";
    const float shift = std::getenv ("SHIFT") ? (float) std::atof (std::getenv ("SHIFT")) : 7.0f;
    const bool realTime = std::getenv ("RT") != nullptr;
    const auto m = dktest::loadVoiceMelody (file);
    const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, { { shift } }, realTime, 0.0f);
    const double rate = m.options.sampleRate;
    const auto hop = (size_t) (0.005 * rate);
    for (const auto& note : m.notes)
    {
        const double nominal = 440.0 * std::pow (2.0, (note.writtenNote - 69.0) / 12.0);
        for (size_t c = note.start; c < note.end; c += hop)
        {
            const double inputHz = dktest::framePitch (m.samples, c, rate, nominal * 0.8, nominal * 1.25);
            if (inputHz <= 0.0)
                continue;
            const double target = inputHz * std::pow (2.0, shift / 12.0);
            const double f = dktest::framePitch (take.voices[0], c + (size_t) take.latency, rate, target * 0.7, target * 1.42, 0.6);
            const double cents = f > 0.0 ? dktest::centsBetween (f, target) : 1200.0;
            if (std::abs (cents) > 50.0)
                std::printf ("note %d at %.3f s (%.0f ms in): %+.0f c\n", (int) note.writtenNote, c / rate, (c - note.start) / rate * 1000, cents);
        }
    }
}
TEST (DebugMarks, OneVowel)
{
    const auto& set = dktest::vowelFormantSets()[(size_t) std::atoi (std::getenv ("SET") ? std::getenv ("SET") : "0")];
    const auto m = dktest::makeVowelNotes (set, { std::atoi (std::getenv ("PREV") ? std::getenv ("PREV") : "56"), std::atoi (std::getenv ("NOTE") ? std::getenv ("NOTE") : "58") });
    const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, { { 7.0f } }, std::getenv ("RT") != nullptr, 0.0f);
    for (const auto& f : dktest::heldNoteFigures (take.voices[0], m, take.latency, 7.0, false))
        std::printf ("note %d settle %.3f off %d median %.1f\n", f.note, f.settleSeconds, f.framesOffAfter, f.medianCents);
}
TEST (DebugMarks, VowelFrames)
{
    const auto& set = dktest::vowelFormantSets()[(size_t) std::atoi (std::getenv ("SET") ? std::getenv ("SET") : "3")];
    const double cents = std::getenv ("CENTS") ? std::atof (std::getenv ("CENTS")) : 0.0;
    const auto m = dktest::makeVowelNotes (set, dktest::vowelNotes (set), cents);
    const float shift = std::getenv ("SHIFT") ? (float) std::atof (std::getenv ("SHIFT")) : -12.0f;
    const bool corrected = std::getenv ("CORR") != nullptr;
    const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, { { shift, corrected } }, std::getenv ("RT") != nullptr, 0.0f);
    const int want = std::atoi (std::getenv ("NOTE") ? std::getenv ("NOTE") : "84");
    const double rate = m.options.sampleRate;
    for (const auto& note : m.notes)
    {
        if ((int) note.writtenNote != want)
            continue;
        for (size_t c = note.settled + 720; c + 720 <= note.end; c += 480)
        {
            const double target = corrected ? 440.0 * std::pow (2.0, (note.writtenNote + shift - 69.0) / 12.0) : m.pitchHz[c] * std::pow (2.0, shift / 12.0);
            const double f = dktest::octaveSafePitch (take.voices[0], c + (size_t) take.latency, rate, target);
            std::printf ("%.3f s: %.1f Hz target %.1f: %+.0f c\n", (c - note.settled) / rate, f, target, f > 0 ? dktest::centsBetween (f, target) : 9999.0);
        }
    }
}
TEST (DebugMarks, Unvoiced)
{
    for (bool realTime : { false, true })
        for (const char* file : { "speech-front-center.wav", "speech-rear-left.wav", "speech-side-right.wav", "oohs-in-tune.wav" })
        {
            double rate = 0.0;
            const auto x = dktest::loadSpeech (file, rate);
            const float shifts[] = { 12.0f, 7.0f, 4.0f, -5.0f, -12.0f };
            std::vector<dktest::ShiftedVoice> voices;
            for (float s : shifts)
                voices.push_back ({ s });
            const auto take = dktest::runShifterVoices (x, rate, 64, voices, realTime, 0.0f);
            const size_t frame = (size_t) (0.01 * rate);
            std::printf ("%s %-24s", realTime ? "RT " : "out", file);
            for (size_t v = 0; v < voices.size(); ++v)
            {
                int frames = 0, under3 = 0, under20 = 0;
                double worst = 0.0;
                for (size_t c = frame * 4; c + frame * 4 + (size_t) take.latency < x.size(); c += frame)
                {
                    double a = 0, b = 0;
                    for (size_t i = c; i < c + frame; ++i)
                    {
                        a += x[i] * x[i];
                        b += take.voices[v][i + (size_t) take.latency] * take.voices[v][i + (size_t) take.latency];
                    }
                    const double inDb = 10 * std::log10 (a / (double) frame + 1e-20);
                    if (inDb < -40.0)
                        continue;
                    const double p1 = dktest::framePitch (x, c + frame / 2, rate, 60.0, 1000.0, 0.5);
                    if (p1 > 0.0)
                        continue;
                    ++frames;
                    const double d = 10 * std::log10 ((b + 1e-20) / (a + 1e-20));
                    worst = std::min (worst, d);
                    under3 += d < -3.0 ? 1 : 0;
                    if (std::getenv ("SHOWU") && d < -3.0 && v == 0)
                        std::printf ("\n   frame %.3f s: in %.1f dB, voice %+.1f dB", c / rate, inDb, d);
                    under20 += d < -20.0 ? 1 : 0;
                }
                std::printf (" | %+3.0f: %d/%d <-3, %d <-20, worst %.1f", shifts[v], under3, frames, under20, worst);
            }
            std::printf ("\n");
        }
}
TEST (DebugMarks, LevelTrace)
{
    double rate = 0.0;
    const auto x = dktest::loadSpeech (std::getenv ("FILE") ? std::getenv ("FILE") : "speech-side-right.wav", rate);
    const float shift = std::getenv ("SHIFT") ? (float) std::atof (std::getenv ("SHIFT")) : 12.0f;
    const auto take = dktest::runShifterVoices (x, rate, 64, { { shift } }, std::getenv ("RT") != nullptr, 0.0f);
    const double from = std::atof (std::getenv ("T0") ? std::getenv ("T0") : "1.15"), to = std::atof (std::getenv ("T1") ? std::getenv ("T1") : "1.28");
    const size_t frame = (size_t) (0.005 * rate);
    for (size_t c = (size_t) (from * rate); c < (size_t) (to * rate); c += frame)
    {
        double a = 0, b = 0;
        for (size_t i = c; i < c + frame; ++i)
        {
            a += x[i] * x[i];
            b += take.voices[0][i + (size_t) take.latency] * take.voices[0][i + (size_t) take.latency];
        }
        std::printf ("%.3f: in %6.1f dB  voice %6.1f dB\n", c / rate, 10 * std::log10 (a / (double) frame + 1e-20), 10 * std::log10 (b / (double) frame + 1e-20));
    }
}
TEST (DebugMarks, Drift)
{
    const auto m = dktest::makeDriftingNotes();
    for (bool rt : { false, true })
    {
        const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, { { 0.0f, true } }, rt, 0.0f);
        const auto times = dktest::settleTimes (take.voices[0], m, take.latency, 0.0, true);
        std::printf ("%s drift settle:", rt ? "RT " : "out");
        for (double t : times)
            std::printf (" %.0f", t * 1000);
        std::printf ("\n");
    }
}
TEST (DebugMarks, DriftTrace)
{
    const auto m = dktest::makeDriftingNotes();
    const auto take = dktest::runShifterVoices (m.samples, m.options.sampleRate, 64, { { 0.0f, true } }, false, 0.0f);
    const size_t k = (size_t) std::atoi (std::getenv ("K") ? std::getenv ("K") : "8");
    const auto& note = m.notes[k];
    const double rate = m.options.sampleRate;
    const double written = 440.0 * std::pow (2.0, (note.writtenNote - 69.0) / 12.0);
    for (size_t c = note.settled; c < note.settled + (size_t) (0.08 * rate); c += (size_t) (0.002 * rate))
    {
        const double f = dktest::framePitch (take.voices[0], c + (size_t) take.latency, rate, written * 0.84, written * 1.19, 0.6);
        const double in = dktest::framePitch (m.samples, c, rate, written * 0.84, written * 1.19, 0.6);
        std::printf ("%4.0f ms: out %+6.1f c  in %+6.1f c\n", (c - note.settled) / rate * 1000, f > 0 ? dktest::centsBetween (f, written) : 9999.0, in > 0 ? dktest::centsBetween (in, written) : 9999.0);
    }
}
