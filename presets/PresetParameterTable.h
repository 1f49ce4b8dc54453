// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <unordered_map>
#include <vector>

class ParameterList;

/** What the preset format needs to know of one parameter. */
struct PresetParameterInfo
{
    juce::String id;
    int flags = 0;
    float minimum = 0.0f;
    float maximum = 1.0f;
    /** True for a destination-choice parameter: its value is a position in destinationNames. */
    bool hasDestinations = false;
    std::vector<juce::String> destinationNames;
    /** The value's text as the parameter shows it. */
    std::function<juce::String (float)> getText;
};

/** The parameters of a list, looked up by id; the first of equal ids wins. */
class PresetParameterTable
{
public:
    static constexpr int savedAsText = 0x20;

    PresetParameterTable() = default;
    explicit PresetParameterTable (std::vector<PresetParameterInfo> infos);

    /** The table of a kernel's parameter list (empty for a null list). */
    static PresetParameterTable fromList (const ParameterList* list);

    const PresetParameterInfo* find (const juce::String& id) const;
    const std::vector<PresetParameterInfo>& getInfos() const noexcept { return infos; }

private:
    std::vector<PresetParameterInfo> infos;
    std::unordered_map<std::string, size_t> byId;
};
