// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterText.h"

#include "core/params/PitchParameterList.h"

#include <cmath>
#include <cstdlib>

namespace
{
/** Discrete parameters with more steps than this are treated like continuous ones. */
constexpr int maxListedSteps = 4096;

juce::String comparable (const juce::String& text)
{
    return text.toLowerCase().removeCharacters (" \t");
}

/** The number a text starts with ("-12", "250ms", "3.5 s"), and how many decimals it shows. */
bool leadingNumber (const juce::String& text, double& number, int& decimals, juce::String* unit = nullptr)
{
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    number = std::strtod (utf8.c_str(), &end);
    if (end == utf8.c_str() || ! std::isfinite (number))
        return false;
    const std::string digits (utf8.c_str(), (size_t) (end - utf8.c_str()));
    if (digits.find_first_of ("0123456789") == std::string::npos)
        return false;
    const auto point = digits.find ('.');
    decimals = point == std::string::npos ? 0 : (int) (digits.size() - point - 1);
    if (unit != nullptr)
        *unit = juce::String::fromUTF8 (end).trim();
    return true;
}

/** A number, optionally followed by a unit ("4", "-20dB", "250 ms", "50%"); not "1/16". */
bool isQuantity (const juce::String& text, double& number)
{
    int decimals = 0;
    juce::String unit;
    return leadingNumber (text, number, decimals, &unit) && ! unit.containsAnyOf ("0123456789/:.");
}

/** The names a list entry answers to: its text, and each name of a choice with several
    ("D#/Eb" is also "D#" and "Eb"; "1/4" is one name, a fraction). */
bool answersTo (const juce::String& entry, const juce::String& wanted)
{
    if (comparable (entry) == wanted)
        return true;
    const auto names = juce::StringArray::fromTokens (entry, "/", {});
    if (names.size() < 2)
        return false;
    for (const auto& name : names)
        if (! juce::CharacterFunctions::isLetter (name.trim()[0]))
            return false;
    for (const auto& name : names)
        if (comparable (name) == wanted)
            return true;
    return false;
}

/** This plug-in's own description of a whole-number or on/off parameter. An LV2 host sees
    such a parameter as a continuous port (JUCE's wrapper cannot mark its steps rightly), so
    its steps and names come from the table the plug-in is built from. Modulation
    destinations are left out: their names belong to each instance. */
const Parameter* ownSteppedParameter (juce::AudioProcessorParameter& parameter)
{
    static const PitchParameterList table;
    const int index = table.findIndex (ParameterText::idOf (parameter).toStdString());
    const auto* own = index >= 0 ? table.getParameter (index) : nullptr;
    if (own == nullptr || ! own->isDiscrete() || own->destinationList != nullptr || own->maximum <= own->minimum
        || own->maximum - own->minimum >= (float) maxListedSteps)
        return nullptr;
    return own;
}

/** The values a parameter can take when it is a list (on/off, choices, steps): the text of
    each and a normalised value that shows it. */
struct ValueList
{
    juce::StringArray texts;
    std::vector<float> values;
    bool allQuantities = true;
};

ValueList valueList (juce::AudioProcessorParameter& parameter)
{
    ValueList list;
    if (const auto* own = ownSteppedParameter (parameter))
    {
        // Both wrappers map the whole numbers from minimum to maximum evenly onto 0..1.
        const int lowest = (int) own->minimum, highest = (int) own->maximum;
        for (int i = lowest; i <= highest; ++i)
        {
            list.values.push_back ((float) (i - lowest) / (float) (highest - lowest));
            list.texts.add (juce::String (own->getText ((float) i)));
            double n = 0.0;
            list.allQuantities = list.allQuantities && isQuantity (list.texts[list.texts.size() - 1], n);
        }
        return list;
    }
    const int steps = parameter.getNumSteps();
    const bool stepped = parameter.isDiscrete() || steps != juce::AudioProcessor::getDefaultNumParameterSteps();
    if (stepped && steps >= 2 && steps <= maxListedSteps)
    {
        for (int i = 0; i < steps; ++i)
        {
            list.values.push_back ((float) i / (float) (steps - 1));
            list.texts.add (parameter.getText (list.values.back(), 256));
        }
    }
    else
    {
        // Whole-number parameters reach a VST3 host as continuous ones: sample the range and
        // keep it as a list when it shows a few texts that are not plain quantities.
        constexpr int samples = 512;
        int runStart = 0;
        for (int i = 0; i <= samples; ++i)
        {
            const auto text = parameter.getText ((float) i / (float) samples, 256);
            if (i > 0 && text != list.texts[list.texts.size() - 1])
            {
                list.values.back() = (float) (runStart + i - 1) / (2.0f * (float) samples);
                runStart = i;
            }
            if (i == 0 || text != list.texts[list.texts.size() - 1])
            {
                list.texts.add (text);
                list.values.push_back (0.0f);
            }
        }
        list.values.back() = (float) (runStart + samples) / (2.0f * (float) samples);
    }

    for (const auto& text : list.texts)
    {
        double n = 0.0;
        list.allQuantities = list.allQuantities && isQuantity (text, n);
    }
    if (! stepped && (list.allQuantities || list.texts.size() > 256))
        return {};
    return list;
}

juce::String quotedList (const juce::StringArray& texts)
{
    juce::StringArray quoted;
    for (const auto& t : texts)
        quoted.add ("\"" + t + "\"");
    return quoted.joinIntoString (", ");
}

juce::String rangeText (const juce::String& lowest, const juce::String& highest)
{
    return "from \"" + lowest + "\" to \"" + highest + "\"";
}

juce::String rangeText (juce::AudioProcessorParameter& parameter)
{
    return rangeText (parameter.getText (0.0f, 256), parameter.getText (1.0f, 256));
}

juce::String rangeText (const ValueList& list)
{
    return rangeText (list.texts[0], list.texts[list.texts.size() - 1]);
}
} // namespace

namespace ParameterText
{
juce::String idOf (juce::AudioProcessorParameter& parameter)
{
    // A VST3 host numbers its parameters; the plug-in names each after its own id.
    return parameter.getName (256);
}

bool isPluginParameter (juce::AudioProcessorParameter& parameter)
{
    return ! parameter.getName (256).startsWith ("MIDI CC ");
}

Result read (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    Result result;
    const auto wanted = comparable (text);
    double number = 0.0;
    int decimals = 0;
    leadingNumber (text, number, decimals);

    if (const auto list = valueList (parameter); ! list.texts.isEmpty())
    {
        for (int i = 0; i < list.texts.size(); ++i)
        {
            if (answersTo (list.texts[i], wanted))
            {
                result.accepted = true;
                result.value = list.values[(size_t) i];
                return result;
            }
        }

        if (list.allQuantities)
        {
            result.acceptedTexts = "a value " + rangeText (list) + " in " + juce::String (list.texts.size()) + " steps";
            double typed = 0.0;
            if (! isQuantity (text, typed))
            {
                result.problem = "not a number the parameter reads";
                return result;
            }
            double lowest = 0.0, highest = 0.0;
            for (int i = 0; i < list.texts.size(); ++i)
            {
                double n = 0.0;
                isQuantity (list.texts[i], n);
                if (std::abs (n - typed) <= 1.0e-6 * juce::jmax (1.0, std::abs (n)))
                {
                    result.accepted = true;
                    result.value = list.values[(size_t) i];
                    return result;
                }
                lowest = i == 0 ? n : juce::jmin (lowest, n);
                highest = i == 0 ? n : juce::jmax (highest, n);
            }
            // The same words as for a continuous parameter: a whole-number one reads alike.
            result.problem = (typed < lowest || typed > highest) ? "outside the parameter's range" : "not one of its values";
            return result;
        }

        result.problem = "not one of its values";
        result.acceptedTexts = "one of " + quotedList (list.texts);
        return result;
    }

    // A continuous parameter: the plug-in reads the text; the value must read back the same.
    const float value = juce::jlimit (0.0f, 1.0f, parameter.getValueForText (text));
    const auto shown = parameter.getText (value, 256);
    result.acceptedTexts = "a value " + rangeText (parameter);
    if (comparable (shown) == wanted)
    {
        result.accepted = true;
        result.value = value;
        return result;
    }
    double quantity = 0.0;
    if (! isQuantity (text, quantity))
    {
        result.problem = "not a number the parameter reads";
        return result;
    }

    // Texts inside the range may differ from the shown text in precision or unit; a number
    // the plug-in pinned to an end of the range is outside it.
    double shownNumber = 0.0;
    int shownDecimals = 0;
    const bool atEnd = value <= 0.0005f || value >= 0.9995f;
    if (atEnd && leadingNumber (shown, shownNumber, shownDecimals))
    {
        const double tolerance = 0.5 * std::pow (10.0, -shownDecimals) + 1.0e-9 * std::abs (shownNumber);
        if (std::abs (shownNumber - number) > tolerance)
        {
            result.problem = "outside the parameter's range";
            return result;
        }
    }
    result.accepted = true;
    result.value = value;
    return result;
}

juce::String textOf (juce::AudioProcessorParameter& parameter, float value)
{
    if (const auto* own = ownSteppedParameter (parameter))
        return own->getText (std::round (own->minimum + value * (own->maximum - own->minimum)));
    return parameter.getText (value, 256);
}

juce::String describe (juce::AudioProcessorParameter& parameter)
{
    auto line = idOf (parameter) + ": ";

    if (const auto list = valueList (parameter); ! list.texts.isEmpty())
    {
        if (list.allQuantities && list.texts.size() > 12)
            line << rangeText (list) << " in " << list.texts.size() << " steps";
        else
            line << "one of " << quotedList (list.texts);
    }
    else
    {
        line << rangeText (parameter) << "; e.g. " << quotedList ({ parameter.getText (0.0f, 256), parameter.getText (0.25f, 256), parameter.getText (0.5f, 256), parameter.getText (1.0f, 256) });
    }
    line << "; default \"" << textOf (parameter, parameter.getDefaultValue()) << "\"";
    return line;
}
} // namespace ParameterText
