// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's cost with four harmony voices at 48 kHz, as the fraction of real time
// one core spends on it (rt_fraction 0.05 = 5 % of the audio's duration).
#include "BenchSupport.h"

namespace
{
void engineWithFourVoices (benchmark::State& state)
{
    const double rate = 48000.0;
    const int block = (int) state.range (0);

    PitchDSPKernel kernel;
    dkbench::KernelRunner runner (kernel, rate, block);
    dkbench::enableFourHarmonyVoices (kernel);
    for (int v = 0; v < 4; ++v)
        kernel.setParameterValue (PitchSlots::harmonyVoice (v, PitchSlot::Voice1Formant), 60.0f, 0);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::TuneCorrection), 30.0f, 0); // scale correction on every harmony voice

    for (auto _ : state)
    {
        runner.processNextBlock();
        benchmark::DoNotOptimize (runner.output (0)[0]);
    }
    runner.reportRealTimeFraction (state);
}
} // namespace

BENCHMARK (engineWithFourVoices)->Arg (64)->Arg (512)->MinTime (2.0);
