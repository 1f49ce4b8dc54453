// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Value texts of a hosted plug-in's parameters, read back through the plug-in itself.

    A host parameter turns any text into some value: an unknown word becomes the default
    and a number beyond the range is pinned to its end. A text is only accepted when the
    value it gives reads back as the same text (or, for numbers, the same number), so a
    typing mistake stops the run instead of silently rendering something else. */
namespace ParameterText
{
struct Result
{
    bool accepted = false;
    /** The normalised value to set, when accepted. */
    float value = 0.0f;
    /** What was wrong and what the parameter accepts, when not. */
    juce::String problem, acceptedTexts;
};

Result read (juce::AudioProcessorParameter& parameter, const juce::String& text);

/** The text of a normalised value, as the plug-in's own controls show it. */
juce::String textOf (juce::AudioProcessorParameter& parameter, float value);

/** The parameter's id, its range and example texts, on one line. */
juce::String describe (juce::AudioProcessorParameter& parameter);

/** The id users type: the parameter's name, which the plug-in sets to its id. */
juce::String idOf (juce::AudioProcessorParameter& parameter);

/** False for the stand-ins JUCE's VST3 wrapper adds for MIDI controllers ("MIDI CC 0|1"...). */
bool isPluginParameter (juce::AudioProcessorParameter& parameter);
} // namespace ParameterText
