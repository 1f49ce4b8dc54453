// The engine's cost with four harmony voices at 48 kHz, as the fraction of real time
// one core spends on it (rt_fraction 0.05 = 5 % of the audio's duration).
#include "engine/PitchDSPKernel.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
void engineWithFourVoices (benchmark::State& state)
{
    const double rate = 48000.0;
    const int block = (int) state.range (0);

    PitchDSPKernel kernel;
    kernel.sampleRate = rate;
    kernel.channelCount = 2;
    kernel.prepare();
    const float intervals[] = { -5.0f, 3.0f, 7.0f, 12.0f };
    for (int v = 0; v < 4; ++v)
    {
        kernel.setParameterValue (79 + 11 * v, 1.0f, 0);
        kernel.setParameterValue (82 + 11 * v, intervals[v], 0);
        kernel.setParameterValue (85 + 11 * v, 60.0f, 0);
    }
    kernel.setParameterValue (49, 30.0f, 0); // scale correction on every harmony voice

    // A sung vowel at 200 Hz with vibrato, one second long, looped.
    std::vector<float> voice ((size_t) rate);
    double phase = 0.0;
    for (size_t i = 0; i < voice.size(); ++i)
    {
        const double f = 200.0 * std::pow (2.0, 0.3 / 12.0 * std::sin (2.0 * M_PI * 5.5 * (double) i / rate));
        double s = 0.0;
        for (int k = 1; k <= 20; ++k)
            s += std::sin (k * phase) / k;
        voice[i] = (float) (0.2 * s);
        phase += 2.0 * M_PI * f / rate;
    }

    std::array<std::vector<float>, 2> input { std::vector<float> ((size_t) block), std::vector<float> ((size_t) block) };
    std::vector<std::vector<float>> outputs (28, std::vector<float> ((size_t) block));
    std::array<FilterDSPKernel::ChannelList, 1> inputList {};
    std::array<FilterDSPKernel::ChannelList, 14> outputList {};
    for (int c = 0; c < 2; ++c)
    {
        inputList[0][(size_t) c] = input[(size_t) c].data();
        for (int b = 0; b < 14; ++b)
            outputList[(size_t) b][(size_t) c] = outputs[(size_t) (2 * b + c)].data();
    }

    size_t pos = 0;
    for (auto _ : state)
    {
        if (pos + (size_t) block > voice.size())
            pos = 0;
        for (auto& channel : input)
            std::copy (voice.begin() + (long) pos, voice.begin() + (long) pos + block, channel.begin());
        pos += (size_t) block;
        kernel.setChannelLists (inputList.data(), 1, outputList.data(), 14);
        for (int b = 0; b < 14; ++b)
            kernel.process (block, 0, b);
        benchmark::DoNotOptimize (outputs[0][0]);
    }
    state.counters["rt_fraction"] = benchmark::Counter ((double) state.iterations() * block / rate,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (engineWithFourVoices)->Arg (64)->Arg (512)->MinTime (2.0);
