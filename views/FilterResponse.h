// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dsp/BiquadCoefficients.h"
#include "views/UIView.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <string>

/** What the filter displays share: a response drawn as for 44.1 kHz over a logarithmic
    frequency axis, and positions mapped to frequencies on the note scale. */
namespace FilterResponse
{
constexpr float sampleRate = 44100.0f;
constexpr float halfRate = 22050.0f;
/** The highest drawn cutoff: a design at the half rate itself would not be stable. */
constexpr float highestFrequency = 22050.0f / 1.005f;
constexpr float lowestFrequency = 12.0f;
constexpr float octaves = 11.0f;
constexpr float decibelRange = 24.0f;

/** The magnitude of a section at x in 0..1 of the half sample rate, in double precision. */
double getBiquadMagnitude (const BiquadCoefficients& c, double normalisedFrequency) noexcept;

/** The section of one filter as drawn: cutoff and resonance limited to the display. */
BiquadCoefficients design (float frequency, float resonance, float gain, int type) noexcept;

/** The cutoff as the display limits it: at most highestFrequency, then at least the lowest. */
float limitFrequency (float frequency, float lowest = lowestFrequency) noexcept;
float limitResonance (float resonance) noexcept;

/** The frequency drawn at pixel column c of a display w pixels wide. */
float frequencyAtColumn (float column, float width, float lowest = lowestFrequency, float numOctaves = octaves) noexcept;
/** x pixels of a frequency and y pixels of a level in a display of that size. */
float xOfFrequency (float frequency, float width) noexcept;
float yOfLevel (float decibels, float height) noexcept;

/** position 0..1 to Hz on the note scale between the axis limits (mtof of the interpolated
    notes); a proportion from Hz is the inverse, not limited. */
float frequencyFromProportion (float proportion, const ParameterAxis& axis) noexcept;
float proportionFromFrequency (float frequency, const ParameterAxis& axis) noexcept;

/** "F: 1000Hz / Q: 3.00dB": the single filter's label. */
std::string singleLabelText (float frequency, float resonance);
/** "1000 Hz\n3.0 dB": a label of the two-filter view. */
std::string doubleLabelText (float frequency, float resonance);
} // namespace FilterResponse

/** Takes a display value the engine wrote into last when it changed (NaN counts as a
    change); true when it did. A null address never changes. */
inline bool followDisplayValue (const std::atomic<float>* display, float& last) noexcept
{
    if (display == nullptr)
        return false;
    const auto value = display->load (std::memory_order_relaxed);
    if (value == last)
        return false;
    last = value;
    return true;
}

/** A host parameter's current plain value. */
inline float plainValueOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}
