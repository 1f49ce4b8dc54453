// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace DorvikDSP
{
/** One arpeggio pattern: the ordering algorithm, its display name, its direction flags
    (bit 0 reversed, bit 1 there-and-back) and the algorithm's parameter. */
struct ArpPattern
{
    enum Flags
    {
        reversedFlag = 1,
        thereAndBackFlag = 2
    };

    ArpPattern (std::string patternName, int patternAlgorithm, std::initializer_list<int> stepFlags, int patternParam)
        : algorithm (patternAlgorithm), name (std::move (patternName)), param (patternParam)
    {
        for (int f : stepFlags)
            flags |= f;
    }

    int algorithm = 0;
    std::string name;
    int flags = 0;
    int param = 0;
};

/** Every pattern the arpeggiator knows, in table order (26 entries). */
const std::vector<ArpPattern>& arpPatternTable();

/** The sixteen patterns that the play-mode parameter selects, in choice order. */
const std::vector<ArpPattern>& arpPlayModeList();
} // namespace DorvikDSP
