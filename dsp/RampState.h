// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/math/Vector.h"

#include <cstdint>
#include <memory>

/** Running-sum integrator state used by the phasors; reset does nothing in the base. */
class RampState
{
public:
    virtual ~RampState() = default;
    virtual void reset() {}
};

/** A running sum as an order-1 recursive filter y[n] = x[n-1] + y[n-1], so the vector
    library does the per-sample work. */
class IPPRampState : public RampState
{
public:
    ~IPPRampState() override;

    /** Allocates the state (seed 0). */
    static std::unique_ptr<IPPRampState> create();

    /** Zero-fills the filter memory. */
    void reset() override;

    /** Re-seeds the filter with start and runs increments through it. */
    void accumulate (float start, const float* increments, float* dst, DorvikDSP::VectorLength len) noexcept;

private:
    IPPRampState() = default;

    float taps[4] = { 0.0f, 1.0f, 1.0f, -1.0f };
    DorvikDSP::IirState* state = nullptr;
    uint8_t* workBuffer = nullptr;
    int workSize = 0;
    float seed = 0.0f;
};

/** dst[n] = start + increments[0] + ... + increments[n - 1] (dst[0] = start). Nothing
    carries over between calls except through start. */
void accumulateRamp (float start, const float* increments, float* dst, DorvikDSP::VectorLength len, IPPRampState& rampState) noexcept;
