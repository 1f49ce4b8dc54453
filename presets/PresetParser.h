// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "presets/PresetData.h"
#include "presets/PresetParameterTable.h"
#include "presets/PresetTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ParameterList;

/** Reads and writes preset files (XML property lists) and reads pack descriptions.

    A preset file is a "plist" whose "dict" holds an optional "Categories" array and then one
    "key" and one value element per parameter, in the parameter state's order. Values are
    "real" numbers, or "string" texts for parameters saved as text and for destination
    choices. Reading accepts any producer's property list of that shape. */
class PresetParser
{
public:
    virtual ~PresetParser() = default;

    /** The base state with every value the document names. Without a usable document the
        base state comes back unchanged. */
    virtual PresetData parsePreset (juce::ValueTree baseState, juce::XmlDocument* document, ParameterList* list);
    /** The same against a ready parameter table. */
    PresetData parsePreset (juce::ValueTree baseState, juce::XmlDocument* document, const PresetParameterTable& table);

    /** A new "plist" element for the state; the caller owns it. */
    virtual juce::XmlElement* createPresetXml (juce::ValueTree state, ParameterList* list,
                                               std::vector<juce::String> categories);
    juce::XmlElement* createPresetXml (juce::ValueTree state, const PresetParameterTable& table,
                                       std::vector<juce::String> categories);

    /** Called with the "dict" element after the categories, before the parameters. */
    virtual void addPresetExtras (juce::XmlElement& dict) {}

    virtual PackInfo parsePackInfo (juce::XmlDocument* document);

    /** Hooks around the host state; nothing to add in this product. */
    virtual void addStateExtras (juce::ValueTree& state) {}
    virtual void readStateExtras (const juce::XmlElement& stateXml) {}

    /** Preset keys whose string values are handed on in PresetData::extraValues. */
    juce::StringArray extraKeys;
};

/** The lower-case categories of a parsed preset, in order; empty without a categories array. */
std::vector<juce::String> readPresetCategories (juce::XmlDocument* document);

/** The categories of a preset file, read exactly as a preset load reads them. Empty for a file
    that cannot be read, and when shouldStop (asked while the file is read) answered true. */
std::vector<juce::String> readCategoriesFromFile (const juce::File& file, const std::function<bool()>& shouldStop = {});

/** The number a value text holds when the whole text (spaces around it aside) is one finite
    number in the files' notation ("0.5", "-3", "1e+06"; a point, never a comma, whatever the
    locale); nothing for any other text. Text that is only partly a number ("12dB", "0.5x")
    is no number: read as one, it would be carried along as text into every later save. */
std::optional<double> parsePresetNumber (const juce::String& text);

/** A value as preset files write it: narrowed to float, six significant digits, shortest form,
    always with a decimal point, never a comma, whatever the locale. */
juce::String formatPresetNumber (double value);

/** The bytes of a preset file for the element: declaration, blank line, two-space indents,
    CR LF line ends. */
juce::MemoryBlock writePresetBytes (const juce::XmlElement& plist);
