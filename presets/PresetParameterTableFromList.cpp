// The bridge from the kernel's parameter list to what the preset format needs.
#include "presets/PresetParameterTable.h"

#include "core/params/ParameterList.h"

PresetParameterTable PresetParameterTable::fromList (const ParameterList* list)
{
    if (list == nullptr)
        return {};
    return {};
}
