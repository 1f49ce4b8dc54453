// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/midi/ArpPattern.h"

namespace DorvikDSP
{
const std::vector<ArpPattern>& arpPatternTable()
{
    // Each row gives name, ordering algorithm, direction flags and parameter. Several rows share
    // an algorithm and differ only in flags: Up and Down both use algorithm 1, with Down adding
    // the reversed flag. The Trance rows pass 2 or 3 as the number of leading steps the Trance
    // orderings repeat before each new one.
    static const std::vector<ArpPattern> table {
        { "Normal", 0, {}, 0 },
        { "Reversed", 0, { ArpPattern::reversedFlag }, 0 },
        { "Up", 1, {}, 0 },
        { "Down", 1, { ArpPattern::reversedFlag }, 0 },
        { "Up & Down", 1, { ArpPattern::thereAndBackFlag }, 0 },
        { "Down & Up", 1, { ArpPattern::reversedFlag, ArpPattern::thereAndBackFlag }, 0 },
        { "Walk Up", 3, {}, 0 },
        { "Climb Up", 4, {}, 0 },
        { "Converge", 2, {}, 0 },
        { "Diverge", 2, { ArpPattern::reversedFlag }, 0 },
        { "Converge & Diverge", 2, { ArpPattern::thereAndBackFlag }, 0 },
        { "Random", 15, {}, 0 },
        { "Random Other", 16, {}, 0 },
        { "Random Once", 17, {}, 0 },
        { "Pinky", 5, {}, 0 },
        { "Thumb", 6, {}, 0 },
        { "Trance 3", 7, {}, 2 },
        { "Trance 4", 7, {}, 3 },
        { "Trance 3 Up", 8, {}, 2 },
        { "Trance 4 Up", 8, {}, 3 },
        { "Selvani", 9, {}, 0 },
        { "Tronbeam", 10, {}, 0 },
        { "Continue", 11, {}, 0 },
        { "Arvelle", 12, {}, 0 },
        { "Gratitude", 13, {}, 0 },
        { "Ternarium", 14, {}, 0 },
    };
    return table;
}

const std::vector<ArpPattern>& arpPlayModeList()
{
    // Built once on first use by copying table rows by index, so play-mode choice k is table row
    // rows[k]; for example, choice 7 is row 16, Trance 3. Reversed and every row from Trance 4 on
    // are left out.
    static const std::vector<ArpPattern> list = [] {
        // Play modes by their table rows: Normal, Up, Down, Up & Down, Down & Up, Walk Up,
        // Climb Up, Trance 3, Converge, Diverge, Converge & Diverge, Pinky, Thumb, Random,
        // Random Other, Random Once.
        const int rows[] = { 0, 2, 3, 4, 5, 6, 7, 16, 8, 9, 10, 14, 15, 11, 12, 13 };
        std::vector<ArpPattern> modes;
        for (int row : rows)
            modes.push_back (arpPatternTable()[(size_t) row]);
        return modes;
    }();
    return list;
}
} // namespace DorvikDSP
