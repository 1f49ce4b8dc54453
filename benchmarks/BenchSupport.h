// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/KernelPreparation.h"
#include "core/params/PitchSlots.h"
#include "engine/PitchDSPKernel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace dkbench
{
/** Turns on the four harmony voices a fourth below, a minor third, a fifth and an octave above. */
inline void enableFourHarmonyVoices (DSPKernel& kernel)
{
    const float intervals[] = { -5.0f, 3.0f, 7.0f, 12.0f };
    for (int v = 0; v < 4; ++v)
    {
        kernel.setParameterValue (PitchSlots::harmonyVoice (v, PitchSlot::Voice1State), 1.0f, 0);
        kernel.setParameterValue (PitchSlots::harmonyVoice (v, PitchSlot::Voice1Pitch), intervals[v], 0);
    }
}

/** A sung vowel: 200 Hz with vibrato and twenty harmonics, one second long. */
inline std::vector<float> vowel (double rate)
{
    std::vector<float> out ((size_t) rate);
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double f = 200.0 * std::pow (2.0, 0.3 / 12.0 * std::sin (2.0 * M_PI * 5.5 * (double) i / rate));
        double s = 0.0;
        for (int k = 1; k <= 20; ++k)
            s += std::sin (k * phase) / k;
        out[i] = (float) (0.2 * s);
        phase += 2.0 * M_PI * f / rate;
    }
    return out;
}

/** Prepares a stereo kernel and feeds it a looped sung vowel (200 Hz with vibrato, one
    second long) through all fourteen output buses, one block at a time. */
class KernelRunner
{
public:
    KernelRunner (PitchDSPKernel& kernelToRun, double sampleRate, int blockSize)
        : kernel (kernelToRun), rate (sampleRate), block (blockSize), voice (vowel (sampleRate))
    {
        prepareKernel (kernel, rate, 2);

        for (int c = 0; c < 2; ++c)
        {
            inputList[0][(size_t) c] = input[(size_t) c].data();
            for (int b = 0; b < 14; ++b)
                outputList[(size_t) b][(size_t) c] = outputs[(size_t) (2 * b + c)].data();
        }
    }

    /** Runs the next block of the voice through every bus. */
    void processNextBlock()
    {
        takeNextBlock();
        for (int b = 0; b < 14; ++b)
            kernel.process (block, 0, b);
    }

    /** Runs the next block as the processor does: in pieces that end where the kernel
        acts on its own (an arpeggiator step begins, a held-back message falls due). */
    void processNextBlockInPieces()
    {
        takeNextBlock();
        for (int start = 0; start < block;)
        {
            const int n = std::min (block - start, std::max (1, kernel.samplesUntilPieceEnd (start)));
            kernel.processBuses (n, start, 14);
            start += n;
        }
    }

    /** One output channel (bus * 2 + channel) of the last block. */
    const std::vector<float>& output (int index) const { return outputs[(size_t) index]; }

    /** The fraction of real time one core spends per block (0.05 = 5 % of the audio's duration). */
    void reportRealTimeFraction (benchmark::State& state) const
    {
        state.counters["rt_fraction"] = benchmark::Counter ((double) state.iterations() * block / rate,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

private:
    /** The next block of the looped voice on both inputs, and the kernel's channels. */
    void takeNextBlock()
    {
        if (pos + (size_t) block > voice.size())
            pos = 0;
        for (auto& channel : input)
            std::copy (voice.begin() + (long) pos, voice.begin() + (long) pos + block, channel.begin());
        pos += (size_t) block;
        kernel.setChannelLists (inputList.data(), 1, outputList.data(), 14);
    }

    PitchDSPKernel& kernel;
    const double rate;
    const int block;
    std::vector<float> voice;
    std::array<std::vector<float>, 2> input { std::vector<float> ((size_t) block), std::vector<float> ((size_t) block) };
    std::vector<std::vector<float>> outputs = std::vector<std::vector<float>> (28, std::vector<float> ((size_t) block));
    std::array<FilterDSPKernel::ChannelList, 1> inputList {};
    std::array<FilterDSPKernel::ChannelList, 14> outputList {};
    size_t pos = 0;
};
} // namespace dkbench
