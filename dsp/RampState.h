// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/math/Vector.h"

#include <memory>

/** Running-sum integrator state used by the phasors; reset does nothing in the base. */
class RampState
{
public:
    virtual ~RampState() = default;
    virtual void reset() {}
};

/** A running sum as the order-1 recursive filter y[n] = x[n-1] + y[n-1], seeded with the
    start each call, in double precision. */
class IPPRampState : public RampState
{
public:
    static std::unique_ptr<IPPRampState> create();

    /** Runs increments through the filter seeded with start; nothing is kept. */
    void accumulate (float start, const float* increments, float* dst, DorvikDSP::VectorLength len) noexcept;

    /** accumulate of two ramps side by side, each with its own call's bits: the running
        sum is a serial chain a sample long. */
    static void accumulatePair (const float start[2], const float* const increments[2], float* const dst[2], DorvikDSP::VectorLength len) noexcept;

private:
    IPPRampState() = default;
};

/** dst[n] = start + increments[0] + ... + increments[n - 1] (dst[0] = start). Nothing
    carries over between calls except through start. */
void accumulateRamp (float start, const float* increments, float* dst, DorvikDSP::VectorLength len, IPPRampState& rampState) noexcept;
