// The kernel's side of the parameter road: binding the list, ramp targets,
// randomisation and display feedback.
#include "core/kernel/DSPKernel.h"

#include "core/params/ParameterList.h"

void DSPKernel::setParameterList (ParameterList* list)
{
    if (listBound)
        return;

    parameterList.reset (list);
    const auto n = (size_t) list->getNumSlots();
    displayValues.resize (n);
    displayValueCounts.assign (n, 0);
    changedFlags.reset (new std::atomic<bool>[n]);
    for (size_t i = 0; i < n; ++i)
        changedFlags[i].store (false);
    listBound = true;
}

void DSPKernel::setParameterValue (int, float, uint64_t)
{
}

float DSPKernel::getParameterValue (int) const
{
    return 0.0f;
}

std::vector<std::pair<Parameter*, float>> DSPKernel::randomParameterValues()
{
    resetRequested = true;
    return {};
}

void DSPKernel::updateParameterFeedback (ParameterBufferList&, std::vector<std::pair<int, bool>>)
{
}

void DSPKernel::beginProcess (int)
{
    if (resetRequested.exchange (false))
        reset();
}
