// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <vector>

/** Degrees of a scale, in semitones above its key, within one octave. */
using ScaleDegrees = std::vector<float>;

/** The scales that correction can snap to, by their choice text ("Major", ...).

    Built once on first use and never changed afterwards, so every thread may read it
    without a lock (the audio thread included). */
const std::map<std::string, ScaleDegrees>& scaleTable();

/** The degrees of a named scale; an unknown name gives an empty list (and, unlike a
    map's operator[], leaves the shared table untouched). */
const ScaleDegrees& scaleDegrees (const std::string& name);

/** "C4" for 60, "A4" for 69, "C-1" for 0: sharps only, octave = n / 12 - 1 truncated. */
std::string noteNumberToText (int noteNumber);
