// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/params/ParameterList.h"

#include <cstdlib>
#include <stdexcept>

ParameterBase& ParameterList::getSlot (int index) const
{
    // Null entries are gaps in the slot table, indices no slot was inserted at, and are rejected
    // like indices out of range.
    if (index < 0 || index >= (int) slots.size() || slots[(size_t) index] == nullptr)
        throw std::out_of_range ("parameter index " + std::to_string (index));
    return *slots[(size_t) index];
}

Parameter* ParameterList::getParameter (int index) const
{
    auto& slot = getSlot (index); // the same range check
    // parameterAt answers without a cast; the dynamic_cast only serves indices beyond it, and
    // gives null for a display-only slot.
    if ((size_t) index < parameterAt.size())
        return parameterAt[(size_t) index];
    return dynamic_cast<Parameter*> (&slot);
}

int ParameterList::findIndex (const std::string& id) const
{
    const auto found = indexById.find (id);
    return found != indexById.end() ? found->second : -1;
}

Parameter& ParameterList::insertParameter (std::unique_ptr<Parameter> parameter)
{
    // The reference is taken before the pointer is moved into the slot table, which then owns the
    // parameter.
    auto& p = *parameter;
    insertSlot (std::move (parameter));
    parameters.push_back (&p);
    parameterAt[(size_t) p.index] = &p;
    return p;
}

void ParameterList::insertSlot (std::unique_ptr<ParameterBase> slot)
{
    // Ids become host identifiers and state keys; a ':' or a reused id or index is a
    // programming error in the list itself.
    if (slot->id.find (':') != std::string::npos || indexById.count (slot->id) != 0 || slot->index < 0)
        std::abort();

    const auto index = (size_t) slot->index;
    if (slots.size() <= index)
        slots.resize (index + 1);
    // parameterAt is kept at least as long as slots, so insertParameter can write its entry by
    // index straight after this call.
    if (parameterAt.size() < slots.size())
        parameterAt.resize (slots.size(), nullptr);
    if (slots[index] != nullptr)
        std::abort();

    // The id is recorded only once every check has passed.
    indexById[slot->id] = slot->index;
    slots[index] = std::move (slot);
}
