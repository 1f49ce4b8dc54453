// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Renders many presets through their own processors a few at a time in parallel: the factory
// presets' tests each play every preset, which one after the other would take minutes.

#include "core/processor/PitchProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <vector>

namespace dktest
{
/** For each index below count, a fresh processor: prepare (index, processor) loads it on this
    (message) thread, where processors are made and loaded, and may stop everything with a
    fatal assertion; render (index, processor) then runs on a worker thread, up to four at a
    time; finished (index, processor) sees each on this thread once its batch has rendered.
    Call it inside ASSERT_NO_FATAL_FAILURE to stop the test where a preparation failed. */
template <typename Prepare, typename Render, typename Finished>
void renderInBatches (size_t count, Prepare&& prepare, Render&& render, Finished&& finished)
{
    const size_t batch = (size_t) juce::jlimit (1, 4, juce::SystemStats::getNumCpus());
    for (size_t first = 0; first < count; first += batch)
    {
        const size_t last = std::min (count, first + batch);
        std::vector<std::unique_ptr<PitchProcessor>> processors;
        std::vector<std::future<void>> renders;
        for (size_t i = first; i < last; ++i)
        {
            processors.push_back (std::make_unique<PitchProcessor>());
            prepare (i, *processors.back());
            if (::testing::Test::HasFatalFailure())
                break;
            renders.push_back (std::async (std::launch::async, [&render, i, p = processors.back().get()] { render (i, *p); }));
        }
        for (auto& r : renders)
            r.get();
        if (::testing::Test::HasFatalFailure())
            return;
        for (size_t i = first; i < last; ++i)
            finished (i, *processors[i - first]);
    }
}

template <typename Prepare, typename Render>
void renderInBatches (size_t count, Prepare&& prepare, Render&& render)
{
    renderInBatches (count, prepare, render, [] (size_t, PitchProcessor&) {});
}
} // namespace dktest
