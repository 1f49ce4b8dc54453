// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/kernel/DSPKernel.h"

#include "core/params/ParameterList.h"

#include <algorithm>

DSPKernel::DSPKernel() = default;
DSPKernel::~DSPKernel() = default;

// The default ignores the values already chosen and keeps the drawn value.
float DSPKernel::randomiseParameter (std::map<int, float>, int, float value)
{
    return value;
}

std::string DSPKernel::mapParameterName (std::string name)
{
    return name;
}

void DSPKernel::process (int, int, int bus)
{
    // The base only runs beginProcess, so a pending reset, posted values and ramp targets are
    // still handled.
    beginProcess (bus);
}

void DSPKernel::processBuses (int numSamples, int startSample, int numBuses)
{
    // Bus 0 goes first, and only its beginProcess hands over posted values.
    for (int bus = 0; bus < numBuses; ++bus)
        process (numSamples, startSample, bus);
}

void DSPKernel::handleMidiMessage (const uint8_t*, int64_t, int64_t)
{
}

std::atomic<float>* DSPKernel::getDisplayValues (int index) const
{
    // An index out of range gives null, the same as a slot without display values.
    if (index < 0 || index >= (int) displayValues.size())
        return nullptr;
    return displayValues[(size_t) index].get();
}

bool DSPKernel::getChangedFlag (int index) const
{
    // changedFlags stays null until setParameterList binds a list.
    if (changedFlags == nullptr || index < 0 || index >= (int) displayValues.size())
        return false;
    return changedFlags[(size_t) index].load (std::memory_order_relaxed);
}
