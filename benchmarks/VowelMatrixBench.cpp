// SPDX-License-Identifier: GPL-3.0-or-later
// Sung vowels over the whole range under four formant sets (the 1st, 2nd or 3rd harmonic
// leading, note by note; tests/support/Vowels.h): how many held notes each voice gets off
// (more than 50 cents for longer than 30 ms once settled, or never settled), in both latency
// modes, beside rubberband R3 for the harmonies where it is installed. Run on demand:
//     dk_benchmarks --benchmark_filter=vowelMatrix
#include "PeerRuns.h"
#include "support/ShifterRun.h"
#include "support/Vowels.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{
int offNotes (const std::vector<dktest::HeldNoteFigure>& figures)
{
    int off = 0;
    for (const auto& f : figures)
        off += f.off() ? 1 : 0;
    return off;
}

void vowelMatrix (benchmark::State& state)
{
    const float shifts[] = { 12.0f, 7.0f, 4.0f, -5.0f, -12.0f };
    for (auto _ : state)
    {
        std::printf ("\n== held vowel notes off (target 0), harmonies +12 +7 +4 -5 -12, then the corrected voice sung +35 and -30 cents\n");
        for (const auto& set : dktest::vowelFormantSets())
        {
            const auto m = dktest::makeVowelNotes (set, dktest::vowelNotes (set));
            const double rate = m.options.sampleRate;
            std::vector<dktest::ShiftedVoice> voices;
            for (float s : shifts)
                voices.push_back ({ s });
            std::printf ("  %-9s %2d notes:", set.name.c_str(), (int) m.notes.size());
            for (bool realTime : { false, true })
            {
                const auto take = dktest::runShifterVoices (m.samples, rate, 64, voices, realTime, 0.0f);
                std::printf ("  %s", realTime ? "RealTime on " : "RealTime off");
                for (size_t v = 0; v < voices.size(); ++v)
                    std::printf (" %2d", offNotes (dktest::heldNoteFigures (take.voices[v], m, take.latency, shifts[v], false)));
                for (double cents : { 35.0, -30.0 })
                {
                    const auto sung = dktest::makeVowelNotes (set, dktest::vowelNotes (set), cents);
                    const auto corrected = dktest::runShifterVoices (sung.samples, rate, 64, { { 0.0f, true } }, realTime, 0.0f);
                    std::printf (" %2d", offNotes (dktest::heldNoteFigures (corrected.voices[0], sung, corrected.latency, 0.0, true)));
                }
            }
            std::printf ("  rubberband");
            for (float s : shifts)
            {
                const auto peer = dkbench::runRubberband (m.samples, rate, s);
                if (! peer.ok)
                {
                    std::printf (" (not installed)");
                    break;
                }
                std::printf (" %2d", offNotes (dktest::heldNoteFigures (peer.output, m, peer.latency, s, false)));
            }
            std::printf ("\n");
        }
    }
}
} // namespace

BENCHMARK (vowelMatrix)->Iterations (1)->Unit (benchmark::kSecond);
