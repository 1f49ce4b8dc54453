// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PresetParameterTable.h"

PresetParameterTable::PresetParameterTable (std::vector<PresetParameterInfo> i) : infos (std::move (i))
{
    // emplace leaves an existing key untouched, so for duplicate ids the map keeps the lowest
    // index and find returns the first.
    for (size_t n = 0; n < infos.size(); ++n)
        byId.emplace (infos[n].id.toStdString(), n);
}

const PresetParameterInfo* PresetParameterTable::find (const juce::String& id) const
{
    const auto it = byId.find (id.toStdString());
    return it == byId.end() ? nullptr : &infos[it->second];
}
