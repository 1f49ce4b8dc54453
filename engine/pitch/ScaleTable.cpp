// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/pitch/ScaleTable.h"

const std::map<std::string, ScaleDegrees>& scaleTable()
{
    // Built on the first call only; C++ makes that first initialisation of a function-local static
    // thread-safe, and the map is const afterwards.
    static const std::map<std::string, ScaleDegrees> table {
        { "Chromatic", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { "Major", { 0, 2, 4, 5, 7, 9, 11 } },
        { "Natural Minor", { 0, 2, 3, 5, 7, 8, 10 } },
        { "Harmonic Minor", { 0, 2, 3, 5, 7, 8, 11 } },
        { "Melodic Minor", { 0, 2, 3, 5, 7, 9, 11 } },
        { "Major Pentatonic", { 0, 2, 4, 7, 9 } },
        { "Minor Pentatonic", { 0, 3, 5, 7, 10 } },
    };
    return table;
}

const ScaleDegrees& scaleDegrees (const std::string& name)
{
    // A static, so a reference to it stays valid after the call returns.
    static const ScaleDegrees none;
    const auto& table = scaleTable();
    const auto found = table.find (name);
    return found != table.end() ? found->second : none;
}

std::string noteNumberToText (int noteNumber)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // +240 keeps the remainder positive for the negative notes a parameter can reach.
    const int index = ((noteNumber + 240) % 12 + 12) % 12;
    // The octave uses truncating division, so note -1 gives index 11 and octave 0 - 1, "B-1", the
    // same octave as note 0.
    return std::string (names[index]) + std::to_string (noteNumber / 12 - 1);
}
