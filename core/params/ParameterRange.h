// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/params/ModulationDestination.h"
#include "core/params/ParameterTypes.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

/** The description a parameter is made from: limits, type, flags, scale, an optional
    value list or names, an optional destination list, and the conversion and text
    callbacks. Copied into every parameter made from it. */
struct ParameterRange
{
    ParameterRange() = default;
    ParameterRange (float minimum, float maximum, int type, std::initializer_list<int> flagList, float scale = 1.0f);

    float minimum = 0.0f;
    float maximum = 1.0f;
    int type = ParameterType::plain;
    int flags = 0;
    float scale = 1.0f;
    std::vector<float> valueList;
    std::vector<std::string> valueNames;
    ModulationDestinationList* destinationList = nullptr;
    ConversionCallback toPlain = nullptr;
    ConversionCallback toNormalised = nullptr;
    ChoiceTextCallback choiceText = nullptr;
};

/** A tempo ratio: numerator / denominator of a beat (or bars when the denominator is 1). */
using TempoRatio = std::pair<int, int>;

/** A range whose integer value selects one of a list of tempo ratios. */
struct SyncRateRange : ParameterRange
{
    /** With reverse set the pairs are put in reverse order first. The value list holds
        numerator / denominator of each pair, in the final order. */
    SyncRateRange (std::vector<TempoRatio> pairs, bool reverse, std::initializer_list<int> flagList);

    std::vector<TempoRatio> ratios;
};

/** An integer range over a destination list, whose names are the choices. */
ParameterRange makeDestinationRange (ModulationDestinationList& destinations);

/** The integer range of the sequencer's steps per beat: 13 entries from "Off" to "1/128". */
ParameterRange makeStepRateRange();

/** The names of the arpeggiator's play modes, in their order. */
const std::vector<std::string>& getArpeggiatorPatternNames();

//==============================================================================
// Conversions (count at most any size; values are held inside the range, NaN included)

/** plain = min + (max - min) * n^3 */
void cubeToPlain (float minimum, float maximum, float* values, int count);
/** n = ((plain - min) / (max - min))^(1/3) */
void cubeRootToNormalised (float minimum, float maximum, float* values, int count);
/** plain = min + (max - min) * sqrt (n) */
void sqrtToPlain (float minimum, float maximum, float* values, int count);
/** n = ((plain - min) / (max - min))^2 */
void squareToNormalised (float minimum, float maximum, float* values, int count);
/** Frequencies (both limits above 0 Hz): n moves evenly on the note scale between the
    notes of the limits. */
void frequencyToPlain (float minimum, float maximum, float* values, int count);
/** The inverse of frequencyToPlain. */
void frequencyToNormalised (float minimum, float maximum, float* values, int count);

//==============================================================================
// Choice texts. An index outside the list gives the nearest entry.

void stepRateNames (std::string& result, int index);
void motionModeNames (std::string& result, int index);
void lfoSyncModeNames (std::string& result, int index);
void arpSyncModeNames (std::string& result, int index);
void polyModeNames (std::string& result, int index);
void dispatchModeNames (std::string& result, int index);
void slideModeNames (std::string& result, int index);
void pitchShiftingModeNames (std::string& result, int index);
void scaleNames (std::string& result, int index);
void keyNames (std::string& result, int index);
/** "C4" for 60, "A4" for 69, "C-1" for 0: sharps only, octave = n / 12 - 1 truncated. */
void noteNumberText (std::string& result, int noteNumber);

/** Every choice text of a callback over first..last, for matching typed or saved text. */
std::vector<std::string> choiceTexts (ChoiceTextCallback callback, int first, int last);
