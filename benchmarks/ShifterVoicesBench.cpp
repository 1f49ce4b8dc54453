// SPDX-License-Identifier: GPL-3.0-or-later
// The bare shifter with one +7 voice over recorded voices (speech, the sampled sung melodies),
// block by block at 48 kHz: the mean and the worst 64-sample block (after a first take). Speech changes pitch and
// voicing at every syllable, where the marks measure the held input's own period; the mean
// says what that costs over a take, the worst block what one mark can cost the audio
// thread. Needs the fixtures (run from the repository's root, or with DK_TEST_DATA set).
#include "support/ShifterRun.h"
#include "support/VoiceFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
const char* const files[] = { "speech-front-center.wav", "speech-side-right.wav", "oohs-sharp.wav", "oohs-in-tune.wav", "aahs-sharp.wav" };

/** Arguments: the file (index into files), RealTime. */
void shifterOnRecordedVoice (benchmark::State& state)
{
    const auto* file = files[state.range (0)];
    const bool realTime = state.range (1) != 0;
    double rate = 48000.0;
    const auto input = dktest::readMonoWav (dktest::voiceFixturePath (file), rate);

    const int block = 64;
    double worst = 0.0, total = 0.0;
    long blocks = 0;
    bool warm = false; // the first take touches the shifter's buffers for the first time
    for (auto _ : state)
    {
        dktest::BareShifter shifter;
        shifter.setRealTime (realTime);
        shifter.prepare (1, rate);
        PitchShifterPSOLAParameters<dktest::NoVoicePostParameters> records;
        dktest::setUpVoices (shifter, records, { { 7.0f } }, 0.0f);
        std::vector<float> work ((size_t) block);
        double take = 0.0;
        for (size_t pos = 0; pos + (size_t) block <= input.size(); pos += (size_t) block)
        {
            std::copy (input.begin() + (long) pos, input.begin() + (long) pos + block, work.begin());
            float* channels[] = { work.data() };
            const auto start = std::chrono::steady_clock::now();
            shifter.process (channels, 1, block, records);
            const double t = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            take += t;
            if (warm)
                worst = std::max (worst, t);
            ++blocks;
            benchmark::DoNotOptimize (shifter.getVoice (0).getOutput (0)[0]);
        }
        total += take;
        warm = true;
        state.SetIterationTime (take);
    }
    state.counters["mean_block_us"] = 1.0e6 * total / (double) std::max (1L, blocks);
    state.counters["worst_block_us"] = 1.0e6 * worst;
    state.SetLabel (file);
}
} // namespace

BENCHMARK (shifterOnRecordedVoice)->ArgNames ({ "file", "realTime" })->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 0, 1 } })->UseManualTime()->Iterations (5);
