// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/kernel/FilterDSPKernel.h"

#include "core/kernel/Precondition.h"

#include <algorithm>

// Copies the caller's per-bus channel lists into the kernel's fixed arrays and stores the bus
// counts.
void FilterDSPKernel::setChannelLists (const ChannelList* inputs, int numInputs, const ChannelList* outputs, int numOutputs) noexcept
{
    DK_ASSERT (numInputs >= 0 && numInputs <= maxBuses && numOutputs >= 0 && numOutputs <= maxBuses);
    // With the assertion compiled out, a count above maxBuses is cut to it, so the copies stay
    // inside the arrays.
    numInputBuses = std::min (numInputs, maxBuses);
    numOutputBuses = std::min (numOutputs, maxBuses);
    std::copy (inputs, inputs + numInputBuses, inputChannels.begin());
    std::copy (outputs, outputs + numOutputBuses, outputChannels.begin());
}
