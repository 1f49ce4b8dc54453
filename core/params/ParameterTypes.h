// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

/** What a parameter's value means, and so how its text is written. */
namespace ParameterType
{
constexpr int plain = 0;        // "0.5", or ".25" when both limits lie inside -1..1
constexpr int integer = 1;      // "3"
constexpr int onOff = 2;        // "On" / "Off"
constexpr int percent = 3;      // "50%"
constexpr int seconds = 4;      // not used by this product's parameters
constexpr int milliseconds = 5; // "20ms", "1.5s"
constexpr int degrees = 6;      // "-90°"
constexpr int rate = 7;         // Hz, shown as its period: "250ms", "2.0s"
constexpr int frequency = 8;    // not used by this product's parameters
constexpr int decibels = 10;    // "-6dB"
} // namespace ParameterType

/** Bits of a parameter's flags. */
namespace ParameterFlag
{
/** No ramp: a new value goes to the kernel's setParameter at once. */
constexpr int unsmoothed = 0x02;
/** Preset files store the value's text rather than its number. */
constexpr int savedAsText = 0x20;
} // namespace ParameterFlag

/** Converts count values in place between the normalised 0..1 and the plain range. */
using ConversionCallback = void (*) (float minimum, float maximum, float* values, int count);

/** The text of a choice index. */
using ChoiceTextCallback = void (*) (std::string& result, int index);
