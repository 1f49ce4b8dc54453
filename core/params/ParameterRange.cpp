// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/params/ParameterRange.h"

#include "core/math/MathHelpers.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace DorvikDSP;

ParameterRange::ParameterRange (float min, float max, int rangeType, std::initializer_list<int> flagList, float valueScale)
    : minimum (min), maximum (max), type (rangeType), scale (valueScale)
{
    // Flags are OR-ed into the default of 0, so { U, S } gives 0x22 and a repeated flag changes
    // nothing.
    for (int f : flagList)
        flags |= f;
}

SyncRateRange::SyncRateRange (std::vector<TempoRatio> pairs, bool reverse, std::initializer_list<int> flagList)
    : ParameterRange (0.0f, (float) pairs.size() - 1.0f, ParameterType::integer, flagList, 1.0f)
{
    // Reversal happens before the value list is built, so valueList, ratios and the integer value
    // all share one order.
    if (reverse)
        std::reverse (pairs.begin(), pairs.end());
    for (const auto& p : pairs)
        valueList.push_back ((float) p.first / (float) p.second);
    ratios = std::move (pairs);
}

ParameterRange makeDestinationRange (ModulationDestinationList& destinations)
{
    // One integer per destination, unsmoothed; the range keeps a pointer to the list, which must
    // outlive every parameter made from it, and copies the names as its choices.
    ParameterRange range (0.0f, (float) destinations.size() - 1.0f, ParameterType::integer, { ParameterFlag::unsmoothed }, 1.0f);
    range.destinationList = &destinations;
    for (const auto& d : destinations)
        range.valueNames.push_back (d.name);
    return range;
}

ParameterRange makeStepRateRange()
{
    ParameterRange range (0.0f, 12.0f, ParameterType::integer, {}, 1.0f);
    // Each entry is steps per beat for the name at the same position: "4 bars" is 1/16 of a step
    // per beat, "1/8T" is 3, "1/128" is 32, and "Off" is 0.
    range.valueList = { 0.0f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 16.0f, 32.0f };
    range.choiceText = stepRateNames;
    return range;
}

const std::vector<std::string>& getArpeggiatorPatternNames()
{
    // Built once, on first call, and shared by every caller; the arpeggiator's play-mode range
    // takes its size and names from here.
    static const std::vector<std::string> names {
        "Normal", "Up", "Down", "Up & Down", "Down & Up", "Walk Up", "Climb Up", "Trance 3",
        "Converge", "Diverge", "Converge & Diverge", "Pinky", "Thumb", "Random", "Random Other", "Random Once"
    };
    return names;
}

//==============================================================================
namespace
{
/** Holds every value inside lo..hi; NaN goes to lo, so no input escapes the range. */
void holdInside (float* values, int count, float lo, float hi)
{
    for (int i = 0; i < count; ++i)
    {
        const float v = values[i];
        // A comparison with NaN is false, so NaN takes the lo branch.
        values[i] = v > lo ? (v < hi ? v : hi) : lo;
    }
}

/** Runs a conversion in pieces no longer than the exponent buffers. */
template <typename Step>
void inPieces (float* values, int count, Step step)
{
    while (count > 0)
    {
        // Pieces are capped at constantBufferLength because vectorPow reads a per-element exponent
        // from a buffer of that length; a count of 0 or less does nothing.
        const int n = std::min (count, constantBufferLength);
        step (values, (VectorLength) n);
        values += n;
        count -= n;
    }
}
} // namespace

void cubeToPlain (float min, float max, float* values, int count)
{
    inPieces (values, count, [=] (float* v, VectorLength n) {
        // Example with 20..4000: n = 0.5 holds as 0.5, cubes to 0.125, scales to 497.5 and shifts
        // to 517.5.
        holdInside (v, (int) n, 0.0f, 1.0f);
        vectorPow (v, powerThreeBuffer, v, n);
        vectorMultiplyConstant (v, max - min, v, n);
        vectorAddConstant (v, min, v, n);
    });
}

void cubeRootToNormalised (float min, float max, float* values, int count)
{
    inPieces (values, count, [=] (float* v, VectorLength n) {
        // The plain value is held first so the base of the root stays in 0..1; 517.5 in 20..4000
        // gives 0.125 and then 0.5.
        holdInside (v, (int) n, min, max);
        vectorAddConstant (v, -min, v, n);
        vectorDivideConstant (v, max - min, v, n);
        vectorPow (v, powerOneThirdBuffer, v, n);
    });
}

// The square-law pair runs as one pass a sample (the same steps in the same order as a
// pass a step), as modulation converts every voice's volume both ways each block.
void sqrtToPlain (float min, float max, float* values, int count)
{
    const float span = max - min;
    int i = 0;
#if defined(__SSE2__)
    // What the root sees is held inside 0..1, so the root is taken four at a time: the
    // library's root, which must be ready to report a negative input, cannot be.
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
    const __m128 scale = _mm_set1_ps (span), shift = _mm_set1_ps (min);
    for (; i + 4 <= count; i += 4)
    {
        __m128 v = _mm_loadu_ps (values + i);
        // v > 0 ? min (v, 1) : 0, NaN going to 0 like holdInside's.
        v = _mm_and_ps (_mm_cmpgt_ps (v, zero), _mm_min_ps (v, one));
        // For -60..0, n = 0.25 roots to 0.5, scales to 30 and shifts to -30.
        v = _mm_add_ps (_mm_mul_ps (_mm_sqrt_ps (v), scale), shift);
        _mm_storeu_ps (values + i, v);
    }
#endif
    // The scalar loop takes the last count % 4 values, or every value where SSE2 is absent.
    for (; i < count; ++i)
    {
        const float v = values[i];
        values[i] = std::sqrt (v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f) * span + min;
    }
}

void squareToNormalised (float min, float max, float* values, int count)
{
    const float span = max - min;
    int i = 0;
#if defined(__SSE2__)
    const __m128 lo = _mm_set1_ps (min), hi = _mm_set1_ps (max), down = _mm_set1_ps (-min), divisor = _mm_set1_ps (span);
    for (; i + 4 <= count; i += 4)
    {
        const __m128 v = _mm_loadu_ps (values + i);
        // v > min ? min (v, max) : min, NaN going to min like holdInside's.
        const __m128 above = _mm_cmpgt_ps (v, lo);
        const __m128 held = _mm_or_ps (_mm_and_ps (above, _mm_min_ps (v, hi)), _mm_andnot_ps (above, lo));
        // For -60..0, -30 moves to 30, divides to 0.5 and squares to 0.25, the inverse of
        // sqrtToPlain.
        const __m128 x = _mm_div_ps (_mm_add_ps (held, down), divisor);
        _mm_storeu_ps (values + i, _mm_mul_ps (x, x));
    }
#endif
    for (; i < count; ++i)
    {
        const float v = values[i];
        const float held = v > min ? (v < max ? v : max) : min;
        const float x = (held + -min) / span;
        // The same steps as the SSE2 path, for the remaining values.
        values[i] = x * x;
    }
}

void frequencyToPlain (float min, float max, float* values, int count)
{
    // Both limits are taken to the ftom scale once; n is placed linearly between them there and
    // mtof brings the result back.
    const float low = ftom (min), high = ftom (max);
    holdInside (values, count, 0.0f, 1.0f);
    for (int i = 0; i < count; ++i)
        values[i] = mtof (low + (high - low) * values[i]);
}

void frequencyToNormalised (float min, float max, float* values, int count)
{
    const float low = ftom (min), high = ftom (max);
    holdInside (values, count, min, max);
    for (int i = 0; i < count; ++i)
        values[i] = high != low ? (ftom (values[i]) - low) / (high - low) : 0.0f;
    // The second hold catches rounding in ftom that could land a held value just outside 0..1.
    holdInside (values, count, 0.0f, 1.0f);
}

//==============================================================================
namespace
{
void pick (const std::vector<std::string>& list, std::string& result, int index)
{
    // An index below 0 gives the first entry and one past the end the last; e.g. index 20 of
    // polyModeNames is "Poly".
    result = list[(size_t) std::clamp (index, 0, (int) list.size() - 1)];
}
} // namespace

void stepRateNames (std::string& result, int index)
{
    static const std::vector<std::string> list { "Off", "4 bars", "2 bars", "1 bar", "1/2", "1/4", "1/8",
                                                 "1/8T", "1/16", "1/16T", "1/32", "1/64", "1/128" };
    pick (list, result, index);
}

void motionModeNames (std::string& result, int index)
{
    static const std::vector<std::string> list { "Sync", "Beat", "Note Jump", "Note Reset" };
    pick (list, result, index);
}

void lfoSyncModeNames (std::string& result, int index)
{
    static const std::vector<std::string> list { "Free", "Sync", "Beat" };
    pick (list, result, index);
}

void arpSyncModeNames (std::string& result, int index)
{
    static const std::vector<std::string> list { "Free", "Sync", "Beat" };
    pick (list, result, index);
}

void polyModeNames (std::string& result, int index)
{
    static const std::vector<std::string> list { "Mono", "Poly" };
    pick (list, result, index);
}

void dispatchModeNames (std::string& result, int index)
{
    static const std::vector<std::string> list { "Diverge", "Converge", "Random" };
    pick (list, result, index);
}

void slideModeNames (std::string& result, int index)
{
    static const std::vector<std::string> list { "Absolute", "Relative" };
    pick (list, result, index);
}

void pitchShiftingModeNames (std::string& result, int index)
{
    static const std::vector<std::string> list { "Transpose", "Flatten" };
    pick (list, result, index);
}

void scaleNames (std::string& result, int index)
{
    static const std::vector<std::string> list { "Chromatic", "Major", "Natural Minor", "Harmonic Minor",
                                                 "Melodic Minor", "Major Pentatonic", "Minor Pentatonic" };
    pick (list, result, index);
}

void keyNames (std::string& result, int index)
{
    static const std::vector<std::string> list { "C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B" };
    pick (list, result, index);
}

void noteNumberText (std::string& result, int noteNumber)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // The double modulo keeps the name index in 0..11 for negatives, and integer division
    // truncates toward zero, so -1 gives "B-1".
    result = std::string (names[((noteNumber % 12) + 12) % 12]) + std::to_string (noteNumber / 12 - 1);
}

std::vector<std::string> choiceTexts (ChoiceTextCallback callback, int first, int last)
{
    std::vector<std::string> texts;
    // first..last is inclusive, so 0..2 gives three texts; first above last gives an empty list.
    for (int i = first; i <= last; ++i)
    {
        std::string text;
        callback (text, i);
        texts.push_back (std::move (text));
    }
    return texts;
}
