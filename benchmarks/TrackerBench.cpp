// SPDX-License-Identifier: GPL-3.0-or-later
// The pitch tracker alone, fed a sung vowel block by block as the shifter feeds it: the
// time of the block that ends a window (where the analysis runs) beside the mean of the
// others, and the whole-window analysis for comparison.
#include "BenchSupport.h"
#include "engine/pitch/AnalysisWindow.h"
#include "engine/pitch/PitchTracking.h"

#include <chrono>

namespace
{
/** Arguments: sample rate, block size. */
void trackerStreamed (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto block = (int) state.range (1);
    const int window = analysisWindowLength (rate);
    const auto signal = dkbench::vowel (rate);
    PitchTracking tracker;
    tracker.prepare (1, rate);
    tracker.startStream (window);

    double lastBlocks = 0.0, otherBlocks = 0.0;
    long windows = 0, others = 0;
    size_t pos = 0;
    for (auto _ : state)
    {
        // One window, in blocks that end where the window ends.
        for (int done = 0; done < window;)
        {
            const int n = std::min (block, window - done);
            if (pos + (size_t) n > signal.size())
                pos = 0;
            const auto start = std::chrono::steady_clock::now();
            tracker.push (signal.data() + pos, n);
            done += n;
            if (done == window)
                tracker.analyseStream();
            const double t = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            (done == window ? lastBlocks : otherBlocks) += t;
            others += done == window ? 0 : 1;
            pos += (size_t) n;
        }
        benchmark::DoNotOptimize (tracker.getDetectedNote());
        ++windows;
    }
    state.counters["last_block_us"] = windows > 0 ? 1.0e6 * lastBlocks / (double) windows : 0.0;
    state.counters["other_block_us"] = others > 0 ? 1.0e6 * otherBlocks / (double) others : 0.0;
}

/** The same windows analysed whole, as the tracker did before it was streamed. */
void trackerWhole (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const int window = analysisWindowLength (rate);
    auto signal = dkbench::vowel (rate);
    PitchTracking tracker;
    tracker.prepare (1, rate);
    size_t pos = 0;
    for (auto _ : state)
    {
        if (pos + (size_t) window > signal.size())
            pos = 0;
        tracker.process (signal.data() + pos, window);
        benchmark::DoNotOptimize (tracker.getDetectedNote());
        pos += (size_t) window;
    }
}
} // namespace

BENCHMARK (trackerStreamed)->ArgNames ({ "rate", "block" })->ArgsProduct ({ { 48000, 96000 }, { 64, 512 } });
BENCHMARK (trackerWhole)->ArgName ("rate")->Arg (48000)->Arg (96000);
