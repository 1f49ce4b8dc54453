#pragma once

#include <memory>
#include <vector>

class Parameter;

/** The slot table of all parameters of a kernel, addressed by parameter index.

    This is the seam the processor and kernel see; the parameter model fills it. */
class ParameterList
{
public:
    virtual ~ParameterList() = default;

    /** Number of slots (parameters and display-only entries). */
    virtual int getNumSlots() const { return 0; }

    /** Host parameters in creation order (the order the host sees). */
    const std::vector<Parameter*>& getParameters() const noexcept { return parameters; }

    /** Minimum ramp length of a change, in samples (the control block). */
    uint64_t rampLength = 0;

protected:
    std::vector<Parameter*> parameters;
};
