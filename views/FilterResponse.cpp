// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/FilterResponse.h"

#include "core/math/MathHelpers.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace FilterResponse
{
// Evaluates the transfer function with numerator and denominator both multiplied by z², giving (a0
// z² + a1 z + a2) / (z² + b1 z + b2) at z = e^(jπx), which leaves the magnitude unchanged; x = 1
// is the half rate (w = π).
double getBiquadMagnitude (const BiquadCoefficients& c, double x) noexcept
{
    // The record keeps the feed-forward terms as a0..a2 and the feedback terms as b1, b2.
    const auto w = juce::MathConstants<double>::pi * x;
    const auto cw = std::cos (w);
    const auto sw = std::sin (w);
    const auto c2w = std::cos (2.0 * w);
    const auto s2w = std::sin (2.0 * w);
    const auto nr = (double) c.a0 * c2w + (double) c.a1 * cw + (double) c.a2;
    const auto ni = (double) c.a0 * s2w + (double) c.a1 * sw;
    const auto dr = c2w + (double) c.b1 * cw + (double) c.b2;
    const auto di = s2w + (double) c.b1 * sw;
    const auto denominator = std::sqrt (dr * dr + di * di);
    // A zero denominator returns 0 rather than infinity or NaN.
    return denominator > 0.0 ? std::sqrt (nr * nr + ni * ni) / denominator : 0.0;
}

BiquadCoefficients design (float frequency, float resonance, float gain, int type) noexcept
{
    BiquadCoefficients c;
    // The section is always designed at the fixed display rate of 44.1 kHz, whatever rate the
    // engine runs at.
    c.sampleRate = sampleRate;
    c.calculate (limitFrequency (frequency), limitResonance (resonance), gain, type);
    return c;
}

// The negated test is true both above the highest frequency and for NaN; for example 30000 becomes
// about 21940.3, NaN becomes the lowest, and 5 becomes 12.
float limitFrequency (float frequency, float lowest) noexcept
{
    // NaN falls to the lowest frequency rather than into the design.
    if (! (frequency <= highestFrequency))
        frequency = std::isnan (frequency) ? lowest : highestFrequency;
    return frequency < lowest ? lowest : frequency;
}

float limitResonance (float resonance) noexcept
{
    // NaN reads as 0 dB; any other value is clamped to ±24 dB.
    if (std::isnan (resonance))
        return 0.0f;
    return juce::jlimit (-decibelRange, decibelRange, resonance);
}

// width / numOctaves is the number of pixels per octave: at width 440 and 11 octaves that is 40,
// so column 40 gives 24 Hz and column 440 gives 24576 Hz, which is limited to about 21940.3. A
// width that is zero, negative or NaN gives the lowest frequency.
float frequencyAtColumn (float column, float width, float lowest, float numOctaves) noexcept
{
    if (! (width > 0.0f))
        return lowest;
    return limitFrequency (lowest * std::pow (2.0f, column / (width / numOctaves)), lowest);
}

float xOfFrequency (float frequency, float width) noexcept
{
    // This is the inverse of frequencyAtColumn with its defaults, and it is not limited: 24 Hz at
    // width 440 gives 40, and a frequency of zero or below gives a non-finite x.
    return std::log (frequency / lowestFrequency) / std::log (2.0f) * width / octaves;
}

float yOfLevel (float decibels, float height) noexcept
{
    // +24 dB maps to y = 0, 0 dB to half the height and -24 dB to the bottom edge; lower levels
    // fall below the view.
    return height - (decibelRange + decibels) * height / (2.0f * decibelRange);
}

float frequencyFromProportion (float proportion, const ParameterAxis& axis) noexcept
{
    const auto low = DorvikDSP::ftom (axis.minimum);
    const auto high = DorvikDSP::ftom (axis.maximum);
    return DorvikDSP::mtof (low + proportion * (high - low));
}

float proportionFromFrequency (float frequency, const ParameterAxis& axis) noexcept
{
    const auto low = DorvikDSP::ftom (axis.minimum);
    const auto span = DorvikDSP::ftom (axis.maximum) - low;
    // Equal axis limits give a zero span, which yields 0 instead of a division by zero.
    return span != 0.0f ? (DorvikDSP::ftom (frequency) - low) / span : 0.0f;
}

std::string singleLabelText (float frequency, float resonance)
{
    std::ostringstream s;
    // Fixed notation with precision 0 rounds the frequency to whole hertz (999.6 prints as 1000),
    // then the resonance is shown with two decimals.
    s << std::fixed << std::setprecision (0) << "F: " << frequency << "Hz / Q: " << std::setprecision (2) << resonance << "dB";
    return s.str();
}

std::string doubleLabelText (float frequency, float resonance)
{
    std::ostringstream s;
    // The resonance is given one decimal here, against two in the single-filter label.
    s << std::fixed << std::setprecision (0) << frequency << " Hz\n"
      << std::setprecision (1) << resonance << " dB";
    return s.str();
}
} // namespace FilterResponse
