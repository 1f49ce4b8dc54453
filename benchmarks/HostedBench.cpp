// SPDX-License-Identifier: GPL-3.0-or-later
// Our LV2 and x42's fat1 (Debian package x42-plugins, an LV2 autotune with one tracker
// and one shifted voice) loaded the same way, through JUCE's LV2 hosting, on the same
// sung vowel at 48 kHz in 64-sample blocks: the real-time share of each, side by side.
// Both go through the renderer's loader. Without x42-plugins installed the fat1 rows
// report an error and are skipped.
#include "BenchSupport.h"
#include "PluginHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr const char* fat1Bundle = "/usr/lib/lv2/fat1.lv2";

/** fat1's bundle declares three plug-ins; the plain one is taken by its URI. */
constexpr const char* fat1Uri = "http://gareus.org/oss/lv2/fat1";

/** Arguments: which plug-in (0 ours, 1 fat1), patch (0 default, 1 four harmony voices). */
void hostedPlugin (benchmark::State& state)
{
    const double rate = 48000.0;
    const int block = 64;
    const bool fat1 = state.range (0) == 1;
    const juce::File bundle (fat1 ? juce::String (fat1Bundle) : juce::String (DK_LV2_PATH));

    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    auto instance = PluginHost::load (bundle, rate, block, error, fat1 ? juce::String (fat1Uri) : juce::String());
    if (instance == nullptr)
    {
        state.SkipWithError (("cannot load " + bundle.getFullPathName() + ": " + error).toRawUTF8());
        for (auto _ : state)
        {
        }
        return;
    }
    if (! fat1 && state.range (1) == 1)
    {
        const char* settings[][2] = { { "Voice2State", "On" }, { "Voice3State", "On" }, { "Voice4State", "On" }, { "Voice1Pitch", "-5" }, { "Voice2Pitch", "3" }, { "Voice3Pitch", "7" }, { "Voice4Pitch", "12" } };
        for (const auto& [id, text] : settings)
            if (auto* p = PluginHost::findParameter (*instance, id))
                p->setValueNotifyingHost (p->getValueForText (text));
    }

    const auto vowel = dkbench::vowel (rate);

    const int channels = std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    size_t pos = 0;
    auto next = [&] {
        if (pos + (size_t) block > vowel.size())
            pos = 0;
        buffer.clear();
        for (int c = 0; c < instance->getTotalNumInputChannels(); ++c)
            buffer.copyFrom (c, 0, vowel.data() + pos, block);
        pos += (size_t) block;
        const auto start = std::chrono::steady_clock::now();
        instance->processBlock (buffer, midi);
        midi.clear();
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    };
    const double first = next();
    for (int i = 0; i < (int) rate / block; ++i)
        next();

    double total = 0.0;
    double longest = 0.0;
    int64_t blocks = 0;
    for (auto _ : state)
    {
        const double t = next();
        state.SetIterationTime (t);
        total += t;
        longest = std::max (longest, t);
        ++blocks;
    }
    state.counters["rt_fraction"] = blocks > 0 ? total / ((double) blocks * block / rate) : 0.0;
    state.counters["max_us"] = 1.0e6 * longest;
    state.counters["first_us"] = 1.0e6 * first;
}
} // namespace

BENCHMARK (hostedPlugin)->ArgNames ({ "fat1", "patch" })->Args ({ 0, 0 })->Args ({ 0, 1 })->Args ({ 1, 0 })->UseManualTime()->MinTime (2.0);
