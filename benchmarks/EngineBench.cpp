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
/** The arpeggiator playing a held chord in free time: the kernel looks ahead for its
    steps to end the processor's pieces there, as the processor asks it to. */
void engineWithArpeggiator (benchmark::State& state)
{
    const double rate = 48000.0;
    const int block = (int) state.range (0);

    PitchDSPKernel kernel;
    dkbench::KernelRunner runner (kernel, rate, block);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::ArpState), 1.0f, 0);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::ArpSyncMode), 0.0f, 0); // free time
    kernel.setParameterValue (PitchSlots::index (PitchSlot::ArpFreeRate), 90.0f, 0);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::ArpPlayMode), 1.0f, 0); // "Up"
    for (const uint8_t note : { 60, 64, 67 })
    {
        const uint8_t on[3] = { 0x90, note, 100 };
        kernel.handleMidiMessage (on, 0, 0);
    }

    for (auto _ : state)
    {
        runner.processNextBlockInPieces();
        benchmark::DoNotOptimize (runner.output (0)[0]);
    }
    runner.reportRealTimeFraction (state);
}
} // namespace

BENCHMARK (engineWithFourVoices)->Arg (64)->Arg (512)->MinTime (2.0);
BENCHMARK (engineWithArpeggiator)->Arg (64)->Arg (512)->MinTime (2.0);
