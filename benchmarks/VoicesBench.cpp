// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's cost with all fifteen voices sounding (four harmony voices, eleven MIDI
// voices from a held chord) with both LFOs, the motion sequencer and the amplitude
// envelopes running, at 48 kHz, as the fraction of real time one core spends on it.
#include "BenchSupport.h"

namespace
{
void engineWithAllVoices (benchmark::State& state)
{
    const double rate = 48000.0;
    const int block = (int) state.range (0);

    PitchDSPKernel kernel;
    dkbench::KernelRunner runner (kernel, rate, block);
    dkbench::enableFourHarmonyVoices (kernel);
    kernel.setParameterValue (PitchSlots::index (PitchSlot::Lfo1State), 1.0f, 0);             // LFO 1 on
    kernel.setParameterValue (PitchSlots::index (PitchSlot::Lfo1Retrigger), 1.0f, 0);         // each voice retriggers its own LFO 1
    kernel.setParameterValue (PitchSlots::index (PitchSlot::Lfo2State), 1.0f, 0);             // LFO 2 on, shared
    kernel.setParameterValue (PitchSlots::index (PitchSlot::SequencerState), 1.0f, 0);        // motion sequencer on
    kernel.setParameterValue (PitchSlots::index (PitchSlot::SequencerMotionMode), 3.0f, 0);   // "Note Reset": every voice runs its own
    kernel.setParameterValue (PitchSlots::index (PitchSlot::SequencerStepsPerBeat), 8.0f, 0); // "1/16": four steps per beat
    kernel.setParameterValue (PitchSlots::index (PitchSlot::MidiGlide), 50.0f, 0);            // glide
    for (int step = 0; step < 16; ++step)
    {
        kernel.setParameterValue (PitchSlots::stepCurve (step), (float) (step % 5), 0);
        kernel.setParameterValue (PitchSlots::stepValue (step), (float) step / 15.0f, 0);
    }

    // Eleven held notes, one per MIDI voice.
    for (int k = 0; k < 11; ++k)
    {
        const uint8_t on[] = { 0x90, (uint8_t) (48 + 2 * k), 100 };
        kernel.handleMidiMessage (on, 0, 0);
    }

    for (auto _ : state)
    {
        runner.processNextBlock();
        benchmark::DoNotOptimize (runner.output (26)[0]);
    }

    int sounding = 0;
    for (int i = 0; i < 11; ++i)
        sounding += kernel.getMidiVoices().getSynth().getVoice (i).isVoiceActive() ? 1 : 0;
    state.counters["midi_voices"] = sounding;
    runner.reportRealTimeFraction (state);
}
} // namespace

BENCHMARK (engineWithAllVoices)->Arg (64)->Arg (512)->MinTime (2.0);
