// SPDX-License-Identifier: GPL-3.0-or-later
// The whole processor (the real kernel behind it) on a looped sung vowel, patch by patch:
// CPU as a fraction of real time, block time p50/p99/max, the first block's time after
// prepareToPlay, and the heap one more instance takes.
#include "BenchSupport.h"
#include "core/processor/PitchProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <malloc.h>
#include <sys/resource.h>
#include <memory>
#include <vector>

namespace
{
enum Patch
{
    defaultPatch, // tracker and Voice 1
    fourHarmonyVoices,
    everyVoice // four harmony voices, eleven MIDI voices, both LFOs, the sequencer
};

void setPlain (PitchProcessor& processor, int index, float value)
{
    processor.getKernel().setParameterValue (index, value, 0);
}

void applyPatch (PitchProcessor& processor, int patch)
{
    if (patch == defaultPatch)
        return;
    dkbench::enableFourHarmonyVoices (processor.getKernel());
    if (patch == everyVoice)
    {
        setPlain (processor, PitchSlots::index (PitchSlot::Lfo1State), 1.0f);
        setPlain (processor, PitchSlots::index (PitchSlot::Lfo2State), 1.0f);
        setPlain (processor, PitchSlots::index (PitchSlot::SequencerState), 1.0f);
    }
}

class ProcessorRunner
{
public:
    ProcessorRunner (double sampleRate, int blockSize, int patch) : block (blockSize)
    {
        processor = std::make_unique<PitchProcessor>();
        prepare (sampleRate);
        applyPatch (*processor, patch);
        buffer.setSize (processor->getTotalNumOutputChannels(), block);
        midi.ensureSize (4096);
        if (patch == everyVoice)
            for (int k = 0; k < 11; ++k)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 2 * k, (juce::uint8) 100), 0);
    }

    /** Processes the next block and returns its time in seconds. */
    double processNextBlock()
    {
        if (pos + (size_t) block > signal.size())
            pos = 0;
        buffer.clear();
        for (int c = 0; c < processor->getTotalNumInputChannels(); ++c)
            buffer.copyFrom (c, 0, signal.data() + pos, block);
        pos += (size_t) block;
        const auto start = std::chrono::steady_clock::now();
        processor->processBlock (buffer, midi);
        const auto end = std::chrono::steady_clock::now();
        midi.clear();
        return std::chrono::duration<double> (end - start).count();
    }

    /** A second of audio, which settles the tracker and the voices before anything is timed. */
    void settle()
    {
        for (int i = 0; i < (int) rate / block; ++i)
            processNextBlock();
    }

    /** Prepares the instance, and the signal, at a rate: again later as a host does on a
        change of rate. */
    void prepare (double newRate)
    {
        rate = newRate;
        signal = dkbench::vowel (rate);
        pos = 0;
        processor->setRateAndBufferSizeDetails (rate, block);
        processor->prepareToPlay (rate, block);
    }

private:
    double rate = 0.0;
    const int block;
    std::vector<float> signal;
    std::unique_ptr<PitchProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    size_t pos = 0;
};

double percentile (std::vector<double>& times, double fraction)
{
    if (times.empty())
        return 0.0;
    const auto k = (size_t) std::min ((double) times.size() - 1.0, std::floor (fraction * (double) times.size()));
    std::nth_element (times.begin(), times.begin() + (long) k, times.end());
    return times[k];
}

/** Arguments: sample rate, block size, patch. */
void processorCost (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto block = (int) state.range (1);
    const auto patch = (int) state.range (2);

    ProcessorRunner runner (rate, block, patch);
    const double firstBlock = runner.processNextBlock();
    runner.settle();

    std::vector<double> times;
    times.reserve (1 << 20);
    for (auto _ : state)
    {
        const double t = runner.processNextBlock();
        state.SetIterationTime (t);
        if (times.size() < times.capacity())
            times.push_back (t);
    }

    double total = 0.0;
    for (double t : times)
        total += t;
    const double deadline = block / rate;
    state.counters["rt_fraction"] = times.empty() ? 0.0 : total / ((double) times.size() * deadline);
    state.counters["p50_us"] = 1.0e6 * percentile (times, 0.5);
    state.counters["p99_us"] = 1.0e6 * percentile (times, 0.99);
    state.counters["max_us"] = 1.0e6 * (times.empty() ? 0.0 : *std::max_element (times.begin(), times.end()));
    state.counters["first_us"] = 1.0e6 * firstBlock;
    state.counters["deadline_us"] = 1.0e6 * deadline;
}

/** Several instances processed in turn, one block each, as a host runs a session: each
    block starts with what the others left in the caches, so the time per instance beside
    the one-instance row is what memory traffic costs. rt_fraction is per instance.
    Arguments: instances, patch (48 kHz, 64-sample blocks). */
void instancesInTurn (benchmark::State& state)
{
    const double rate = 48000.0;
    const int block = 64;
    const auto count = (int) state.range (0);
    const auto patch = (int) state.range (1);

    std::vector<std::unique_ptr<ProcessorRunner>> runners;
    for (int k = 0; k < count; ++k)
        runners.push_back (std::make_unique<ProcessorRunner> (rate, block, patch));
    for (auto& runner : runners)
        runner->settle();

    double total = 0.0;
    int64_t blocks = 0;
    for (auto _ : state)
    {
        double t = 0.0;
        for (auto& runner : runners)
            t += runner->processNextBlock();
        state.SetIterationTime (t);
        total += t;
        blocks += count;
    }
    state.counters["rt_fraction"] = blocks > 0 ? total / ((double) blocks * block / rate) : 0.0;
}

/** The first block after prepareToPlay, over fresh instances (again 0) or an instance
    prepared a second time after a second of audio at another rate (again 1): the time
    of each such block, p50 and max. Arguments: sample rate, block size, again. */
void firstBlockAfterPrepare (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto block = (int) state.range (1);
    const bool again = state.range (2) != 0;
    std::vector<double> times;
    long faults = 0;
    const auto minorFaults = [] {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    };
    for (auto _ : state)
    {
        state.PauseTiming();
        auto runner = std::make_unique<ProcessorRunner> (again ? (rate > 48000.0 ? 48000.0 : 96000.0) : rate, block, defaultPatch);
        if (again)
        {
            runner->settle();
            runner->prepare (rate);
        }
        state.ResumeTiming();
        const long faultsBefore = minorFaults();
        const double t = runner->processNextBlock();
        faults += minorFaults() - faultsBefore;
        state.SetIterationTime (t);
        times.push_back (t);
    }
    // Pages the first block touched for the first time (each a trip into the kernel).
    state.counters["page_faults"] = times.empty() ? 0.0 : (double) faults / (double) times.size();
    state.counters["p50_us"] = 1.0e6 * percentile (times, 0.5);
    state.counters["max_us"] = 1.0e6 * (times.empty() ? 0.0 : *std::max_element (times.begin(), times.end()));
    state.counters["deadline_us"] = 1.0e6 * block / rate;
}

size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

/** The heap one more prepared instance takes (MB_per_instance), at 48 and 96 kHz. */
void memoryPerInstance (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const int block = 512;
    const int instances = 4;
    double perInstance = 0.0;
    for (auto _ : state)
    {
        auto make = [rate] {
            auto p = std::make_unique<PitchProcessor>();
            p->setRateAndBufferSizeDetails (rate, block);
            p->prepareToPlay (rate, block);
            applyPatch (*p, everyVoice);
            return p;
        };
        // One instance first, so what a process builds only once is not counted.
        auto first = make();
        juce::AudioBuffer<float> buffer (first->getTotalNumOutputChannels(), block);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        std::vector<std::unique_ptr<PitchProcessor>> more;
        more.reserve (instances);
        const auto before = heapInUse();
        for (int i = 0; i < instances; ++i)
        {
            more.push_back (make());
            buffer.clear();
            more.back()->processBlock (buffer, midi);
        }
        perInstance = ((double) heapInUse() - (double) before) / instances;
    }
    state.counters["MB_per_instance"] = perInstance / (1024.0 * 1024.0);
}
} // namespace

BENCHMARK (processorCost)
    ->ArgNames ({ "rate", "block", "patch" })
    ->ArgsProduct ({ { 48000, 96000 }, { 64, 512 }, { defaultPatch, fourHarmonyVoices, everyVoice } })
    ->UseManualTime()
    ->MinTime (1.0);

BENCHMARK (instancesInTurn)->ArgNames ({ "instances", "patch" })->ArgsProduct ({ { 1, 8 }, { defaultPatch, fourHarmonyVoices } })->UseManualTime()->MinTime (1.0);

BENCHMARK (firstBlockAfterPrepare)
    ->ArgNames ({ "rate", "block", "again" })
    ->ArgsProduct ({ { 48000, 96000 }, { 64 }, { 0, 1 } })
    ->UseManualTime()
    ->Iterations (20);

BENCHMARK (memoryPerInstance)->Arg (48000)->Arg (96000)->Iterations (1);
