// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the wrappers' parameter change flags (the FlagCache the LV2 and VST3 wrappers are built
// with, which passes over words with no flag set): a change the plug-in reports that never reaches
// the host, is reported twice, or is reported with another item's bits.
#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

#include "cmake/juce-overrides/flag-cache/juce_audio_processors/utilities/juce_FlagCache.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
template <size_t bitsPerItem>
std::map<size_t, uint32_t> reported (juce::FlagCache<bitsPerItem>& cache)
{
    std::map<size_t, uint32_t> seen;
    cache.ifSet ([&] (size_t index, uint32_t bits) {
        EXPECT_EQ (seen.count (index), 0u) << "item " << index << " reported twice";
        seen[index] = bits;
    });
    return seen;
}

/** Sets each item's bits (several sets of one item add up), then checks that one look reports
    exactly those and the next reports nothing. */
template <size_t bitsPerItem>
void expectReportedOnce (size_t items, const std::vector<std::pair<size_t, uint32_t>>& sets)
{
    juce::FlagCache<bitsPerItem> cache (items);
    std::map<size_t, uint32_t> wanted;
    for (const auto& [index, bits] : sets)
    {
        cache.set (index, bits);
        wanted[index] |= bits;
    }
    EXPECT_EQ (reported (cache), wanted);
    EXPECT_TRUE (reported (cache).empty());
}
} // namespace

TEST (WrapperFlagCache, EverySetItemIsReportedOnceWithItsBitsWhereverItLies)
{
    // The LV2 wrapper's cache (three bits an item, eight items a word) over the plug-in's 190
    // parameters, and the VST3 wrapper's (one bit, 32 a word): the first and last item of a
    // word, one alone in a word between empty ones, the very last item, and none at all.
    const std::vector<std::vector<std::pair<size_t, uint32_t>>> cases = {
        {},
        { { 0, 1 } },
        { { 7, 4 }, { 8, 2 } },
        { { 100, 1 }, { 100, 2 } },
        { { 189, 7 } },
        { { 3, 1 }, { 95, 2 }, { 96, 4 }, { 150, 1 }, { 189, 1 } },
    };
    for (const auto& sets : cases)
        expectReportedOnce<3> (190, sets);

    const std::vector<std::vector<std::pair<size_t, uint32_t>>> oneBit = {
        {},
        { { 31, 1 } },
        { { 32, 1 }, { 2269, 1 } },
        { { 0, 1 }, { 1000, 1 }, { 1023, 1 }, { 1024, 1 } },
    };
    for (const auto& sets : oneBit)
        expectReportedOnce<1> (2270, sets);
}

TEST (WrapperFlagCache, AChangeAfterALookIsReportedByTheNext)
{
    juce::FlaggedFloatCache<3> cache (190);
    std::vector<size_t> seen;
    const auto look = [&] {
        seen.clear();
        cache.ifSet ([&] (size_t index, float value, uint32_t) {
            seen.push_back (index);
            EXPECT_EQ (value, 0.25f * (float) (index % 4));
        });
    };
    look();
    EXPECT_TRUE (seen.empty());
    cache.setValueAndBits (41, 0.25f, 1);
    look();
    EXPECT_EQ (seen, std::vector<size_t> { 41 });
    look();
    EXPECT_TRUE (seen.empty());
    cache.setValueAndBits (42, 0.5f, 1);
    cache.setValueAndBits (188, 0.0f, 1);
    look();
    EXPECT_EQ (seen, (std::vector<size_t> { 42, 188 }));
}
