// SPDX-License-Identifier: GPL-3.0-or-later
// Fences wrong scale degrees, a shared table that grows on lookup, and note texts off by an octave.
#include "engine/pitch/ScaleTable.h"

#include <gtest/gtest.h>

// The table must hold exactly these seven scales, and looking up each name must give the same
// degrees the table holds.
TEST (ScaleTable, HoldsTheSevenScales)
{
    const std::map<std::string, ScaleDegrees> expected {
        { "Chromatic", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { "Major", { 0, 2, 4, 5, 7, 9, 11 } },
        { "Natural Minor", { 0, 2, 3, 5, 7, 8, 10 } },
        { "Harmonic Minor", { 0, 2, 3, 5, 7, 8, 11 } },
        { "Melodic Minor", { 0, 2, 3, 5, 7, 9, 11 } },
        { "Major Pentatonic", { 0, 2, 4, 7, 9 } },
        { "Minor Pentatonic", { 0, 3, 5, 7, 10 } },
    };
    // Comparing the whole map catches extra or missing names as well as wrong degrees.
    EXPECT_EQ (scaleTable(), expected);
    for (const auto& [name, degrees] : expected)
        EXPECT_EQ (scaleDegrees (name), degrees) << name;
}

TEST (ScaleTable, UnknownNameGivesEmptyListWithoutGrowingTheTable)
{
    EXPECT_TRUE (scaleDegrees ("Lydian Dominant").empty());
    EXPECT_TRUE (scaleDegrees ("").empty());
    // Checked after both lookups: a lookup that inserted the unknown name, or the empty one, would
    // leave more than seven entries.
    EXPECT_EQ (scaleTable().size(), 7u);
    EXPECT_EQ (scaleTable().count ("Lydian Dominant"), 0u);
}

TEST (NoteNumberToText, NamesAndOctaves)
{
    // For example, 127 gives octave 127 / 12 - 1 = 9 and degree 127 % 12 = 7, so G9. Likewise 60
    // gives 5 - 1 = 4 and degree 0, so C4.
    const std::pair<int, const char*> cases[] = {
        { 60, "C4" },
        { 69, "A4" },
        { 0, "C-1" },
        { 127, "G9" },
        { 61, "C#4" },
        { 11, "B-1" },
        { -1, "B-1" },
        { 12, "C0" },
        { 70, "A#4" },
        { -12, "C-2" },
    };
    for (const auto& [note, text] : cases)
        EXPECT_EQ (noteNumberToText (note), text) << note;
}
