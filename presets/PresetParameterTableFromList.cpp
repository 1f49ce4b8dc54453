// SPDX-License-Identifier: GPL-3.0-or-later
// The bridge from the kernel's parameter list to what the preset format needs.
#include "presets/PresetParameterTable.h"

#include "core/params/ParameterList.h"

#include <cmath>

PresetParameterTable PresetParameterTable::fromList (const ParameterList* list)
{
    if (list == nullptr)
        return {};

    std::vector<PresetParameterInfo> infos;
    infos.reserve (list->getParameters().size());
    for (const auto* p : list->getParameters())
    {
        if (p == nullptr)
            continue;
        PresetParameterInfo info;
        info.id = juce::String (p->id);
        info.flags = p->flags;
        info.minimum = p->minimum;
        info.maximum = p->maximum;
        if (p->destinationList != nullptr)
        {
            info.hasDestinations = true;
            for (const auto& destination : *p->destinationList)
                info.destinationNames.push_back (juce::String (destination.name));
        }
        // The list outlives every table made from it. Texts of values outside the range are
        // not asked for: a name list would refuse them.
        info.getText = [p] (float value) {
            if (! std::isfinite (value))
                return juce::String();
            return juce::String (p->getText (juce::jlimit (p->minimum, p->maximum, value)));
        };
        infos.push_back (std::move (info));
    }
    return PresetParameterTable (std::move (infos));
}
