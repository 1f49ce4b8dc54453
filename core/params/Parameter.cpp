// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/params/Parameter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace
{
/** round (v), halves away from zero, held inside lo..hi; NaN gives lo. */
int roundedIndex (float v, int lo, int hi)
{
    // Written as a negated comparison so that NaN, which fails every comparison, lands on lo
    // together with values below it. Minus infinity gives lo and plus infinity gives hi, so the
    // cast below only ever sees a value inside lo..hi.
    if (! (v >= (float) lo))
        return lo;
    if (v >= (float) hi)
        return hi;
    return (int) std::round (v);
}

/** Lower case without white space, so "1 Bar" matches "1bar". */
std::string normalisedText (const std::string& text)
{
    std::string result;
    // Each character goes through unsigned char first, because isspace and tolower are undefined
    // for negative char values, which bytes above 127 become where char is signed.
    for (char c : text)
        if (! std::isspace ((unsigned char) c))
            result += (char) std::tolower ((unsigned char) c);
    return result;
}

/** Reads a leading number in the classic locale; the rest of the text (trimmed,
    lower case) goes to suffix. False when the text does not start with a number. */
bool parseNumber (const std::string& text, double& number, std::string& suffix)
{
    std::istringstream stream (text);
    // The classic locale always reads '.' as the decimal point, whatever the global locale is.
    // This matches formatNumber, so shown text reads back the same way.
    stream.imbue (std::locale::classic());
    stream >> std::ws;
    if (! (stream >> number))
        return false;
    std::string rest;
    // Using '\0' as the delimiter takes the whole remainder of the text. "1.5 s" gives the number
    // 1.5 and the suffix "s"; "Off" fails at the number and returns false.
    std::getline (stream, rest, '\0');
    suffix = normalisedText (rest);
    return true;
}
} // namespace

//==============================================================================
ParameterBase::ParameterBase (int i, std::string identifier, int displayValues)
    : index (i), id (std::move (identifier)), displayValueCount (displayValues)
{
}

//==============================================================================
Parameter::Parameter (int i, std::string identifier, const ParameterRange& range, float defaultPlain, int displayValues)
    : Parameter (i, std::move (identifier), range, defaultPlain, displayValues,
                 range.type == ParameterType::integer && range.valueList.empty())
{
}

// Every constructor ends here. The range is copied into the const members. Smoothing is on unless
// the range is flagged unsmoothed, and discreteRamp goes to the ramp: the range constructor passes
// true only for integer ranges without a value list.
Parameter::Parameter (int i, std::string identifier, const ParameterRange& range, float defaultPlain, int displayValues, bool discreteRamp)
    : ParameterBase (i, std::move (identifier), displayValues),
      minimum (range.minimum),
      maximum (range.maximum),
      defaultValue (defaultPlain),
      type (range.type),
      flags (range.flags),
      scale (range.scale),
      valueList (range.valueList),
      valueNames (range.valueNames),
      destinationList (range.destinationList),
      toPlain (range.toPlain),
      toNormalised (range.toNormalised),
      choiceText (range.choiceText),
      smoothing ((range.flags & ParameterFlag::unsmoothed) == 0, discreteRamp)
{
}

// Always an integer range, with no display values and a discrete ramp.
Parameter::Parameter (int i, std::string identifier, float min, float max, float defaultPlain,
                      std::initializer_list<int> flagList, float valueScale)
    : Parameter (i, std::move (identifier), ParameterRange (min, max, ParameterType::integer, flagList, valueScale),
                 defaultPlain, 0, true)
{
}

std::string Parameter::formatNumber (float x, int decimals) const
{
    // When both limits lie strictly inside -1..1, the decimals argument is ignored and 2 are used.
    const bool small = std::fabs (minimum) < 1.0f && std::fabs (maximum) < 1.0f;
    if (small)
        decimals = 2;

    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream.setf (std::ios::fixed);
    stream.precision (decimals);
    stream << x;
    auto text = stream.str();

    // Drops the leading zero: "0.25" becomes ".25", and "-0.50" loses index 1 to become "-.50".
    if (small && text.size() > 1)
        text.erase (x < 0.0f ? 1 : 0, 1);
    return text;
}

std::string Parameter::getText (float v) const
{
    // v is rounded once, for both the name lookup and the callback. The half-int bounds keep the
    // conversion defined for any float, infinities included.
    const int i = roundedIndex (v, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2);

    if (! valueNames.empty())
        return valueNames[(size_t) std::clamp (i, 0, (int) valueNames.size() - 1)];

    if (choiceText != nullptr)
    {
        std::string text;
        choiceText (text, i);
        return text;
    }

    switch (type)
    {
        case ParameterType::integer:
            return formatNumber (v, 0);
        case ParameterType::onOff:
            // Only a value that rounds to exactly 1 is "On"; 2 and NaN both give "Off".
            return std::isfinite (v) && std::round (v) == 1.0f ? "On" : "Off";
        case ParameterType::percent:
            return formatNumber (v, 0) + "%";
        case ParameterType::seconds:
            return formatNumber (v, 2) + "s";
        case ParameterType::milliseconds:
            // 1500 gives "1.5s", while 250 gives "250ms".
            return v >= 1000.0f ? formatNumber (v / 1000.0f, 1) + "s" : formatNumber (v, 0) + "ms";
        case ParameterType::degrees:
            return formatNumber (v, 0) + "\xc2\xb0";
        case ParameterType::rate:
        {
            // v is in Hz and the text shows the period: 4 Hz gives "250ms", and 0.5 Hz gives
            // "2.0s".
            const float period = 1000.0f / v;
            return period >= 1000.0f ? formatNumber (period / 1000.0f, 1) + "s" : formatNumber (period, 0) + "ms";
        }
        case ParameterType::frequency:
            return formatNumber (v, 0) + "Hz";
        case ParameterType::decibels:
            return formatNumber (v, 0) + "dB";
        default:
            return formatNumber (v, 1);
    }
}

int Parameter::findChoice (const std::string& text) const
{
    const auto wanted = normalisedText (text);
    if (wanted.empty())
        return -1;
    // Tries every whole number inside the range in rising order and compares normalised texts; the
    // first match wins. getText is virtual, so a SyncRateParameter compares its ratio texts here.
    const int first = (int) std::ceil (minimum);
    const int last = (int) std::floor (maximum);
    for (int i = first; i <= last; ++i)
        if (normalisedText (getText ((float) i)) == wanted)
            return i;
    return -1;
}

float Parameter::getValueForText (const std::string& text) const
{
    // A name that matches nothing falls through to number parsing, so a typed index such as "2"
    // still selects a choice.
    if (! valueNames.empty() || choiceText != nullptr)
    {
        const int choice = findChoice (text);
        if (choice >= 0)
            return constrain ((float) choice);
    }

    if (type == ParameterType::onOff)
    {
        const auto t = normalisedText (text);
        if (t == "on" || t == "true" || t == "yes")
            return 1.0f;
        if (t == "off" || t == "false" || t == "no")
            return 0.0f;
    }

    double number = 0.0;
    std::string suffix;
    // Unreadable text returns the default as it stands, without passing it through constrain.
    if (! parseNumber (text, number, suffix) || std::isnan (number))
        return defaultValue;

    switch (type)
    {
        case ParameterType::milliseconds:
            // Only "s" or "sec" rescales: "1.5s" gives 1500, while "250", "250ms" and any other
            // suffix stay as 250.
            if (suffix == "s" || suffix == "sec")
                number *= 1000.0;
            break;
        case ParameterType::seconds:
            if (suffix == "ms")
                number /= 1000.0;
            break;
        case ParameterType::rate:
            // The text shows a period; a number in Hz must say so.
            if (suffix == "hz")
                break;
            // "2khz" becomes 2000 Hz.
            if (suffix == "khz")
            {
                number *= 1000.0;
                break;
            }
            // A period in seconds is turned into milliseconds first, so "2s" gives 2000 ms and
            // then 0.5 Hz.
            if (suffix == "s" || suffix == "sec")
                number *= 1000.0;
            // "250ms" or "250" gives 1000 / 250 = 4 Hz. A zero or negative period gives the
            // maximum.
            number = number > 0.0 ? 1000.0 / number : (double) maximum;
            break;
        case ParameterType::frequency:
            if (suffix == "khz")
                number *= 1000.0;
            break;
        default:
            break;
    }

    if (std::isnan (number))
        return defaultValue;
    // The double is held to the float range before the cast, so text such as "1e300" converts
    // without overflow and then lands on the range limit.
    return constrain ((float) std::clamp (number, (double) -std::numeric_limits<float>::max(), (double) std::numeric_limits<float>::max()));
}

float Parameter::constrain (float plain) const
{
    // Anything at or below the minimum gives the minimum, NaN included; anything at or above the
    // maximum gives the maximum. Discrete types are then rounded, so 2.5 becomes 3.
    float v = plain > minimum ? (plain < maximum ? plain : maximum) : minimum;
    if (isDiscrete())
        v = std::round (v);
    return v;
}

float Parameter::nearestValueIndex (float value, float hint) const
{
    if (valueList.empty())
        return 0.0f;

    // The hint is used only on an exact match; the cast truncates, so a hint of 2.7 checks entry
    // 2.
    if (hint >= 0.0f && hint < (float) valueList.size())
    {
        const auto h = (size_t) hint;
        if (valueList[h] == value)
            return hint;
    }

    float best = std::numeric_limits<float>::infinity();
    size_t bestIndex = 0;
    // The list is sorted, so distances fall and then rise, and the scan stops at the first one
    // that does not fall. For {1,2,4,8} and value 3, the distances are 2, 1, 1, so the result is
    // index 1: a tie keeps the lower entry. A NaN value stops at once and gives 0.
    for (size_t k = 0; k < valueList.size(); ++k)
    {
        const float distance = std::fabs (value - valueList[k]);
        if (distance == 0.0f)
            return (float) k;
        if (! (distance < best))
            break;
        best = distance;
        bestIndex = k;
    }
    return (float) bestIndex;
}

float Parameter::toNormalisedValue (float plain) const
{
    if (toNormalised != nullptr)
    {
        float v = plain;
        // The callback converts the single value in place, and its result is not clamped.
        toNormalised (minimum, maximum, &v, 1);
        return v;
    }
    // A range with one value would divide by zero; it maps to 0 instead.
    if (maximum == minimum)
        return 0.0f;
    const float n = (plain - minimum) / (maximum - minimum);
    return n > 0.0f ? (n < 1.0f ? n : 1.0f) : 0.0f;
}

float Parameter::toPlainValue (float normalised) const
{
    if (toPlain != nullptr)
    {
        float v = normalised;
        toPlain (minimum, maximum, &v, 1);
        return v;
    }
    // The input is held to 0..1 first, so 1.5 gives the maximum. Only this linear path clamps.
    const float n = normalised > 0.0f ? (normalised < 1.0f ? normalised : 1.0f) : 0.0f;
    return minimum + (maximum - minimum) * n;
}

//==============================================================================
namespace
{
float positionOf (const std::vector<TempoRatio>& ratios, TempoRatio ratio)
{
    const auto found = std::find (ratios.begin(), ratios.end(), ratio);
    // A ratio that is not in the list gives the list's size.
    return (float) (found - ratios.begin());
}
} // namespace

// The default is the ratio's position, and the ramp is not discrete even though the value is an
// index.
SyncRateParameter::SyncRateParameter (int i, std::string identifier, const SyncRateRange& range, TempoRatio defaultRatio, int displayValues)
    : Parameter (i, std::move (identifier), range, positionOf (range.ratios, defaultRatio), displayValues, false),
      ratios (range.ratios)
{
}

std::string SyncRateParameter::getText (float value) const
{
    if (ratios.empty())
        return {};
    // The value is rounded and held to a valid index; an empty list gives empty text.
    return syncRateToText (ratios[(size_t) roundedIndex (value, 0, (int) ratios.size() - 1)]);
}

float SyncRateParameter::getValueForText (const std::string& text) const
{
    // Ratio texts are tried first ("1 Bar" matches "1bar"), and the result is not passed through
    // constrain. Other text is parsed as an index.
    const int choice = findChoice (text);
    if (choice >= 0)
        return (float) choice;
    return Parameter::getValueForText (text);
}

std::string syncRateToText (TempoRatio ratio)
{
    if (ratio.first == 0)
        return "Off";
    // A denominator of 1 means whole bars: 1 gives "1bar" and 4 gives "4bars".
    if (ratio.second == 1)
        return ratio.first == 1 ? "1bar" : std::to_string (ratio.first) + "bars";
    return std::to_string (ratio.first) + "/" + std::to_string (ratio.second);
}
