#pragma once

#include "core/math/Vector.h"

#include <cstdint>

/** The running memory of one second-order section. */
class BiquadState
{
public:
    virtual ~BiquadState() = default;
    virtual void reset() = 0;
    virtual void blockDone() = 0;
};

/** A section held in the vector library's filter state. The state is rebuilt for
    every sub-block from the current design and the memory copied out of the previous
    one, so designs may change between sub-blocks without a jump in the memory. */
class IPPBiquadState : public BiquadState
{
public:
    IPPBiquadState();
    ~IPPBiquadState() override;

    IPPBiquadState (const IPPBiquadState&) = delete;
    IPPBiquadState& operator= (const IPPBiquadState&) = delete;

    /** Clears the memory: the next sub-block starts from silence, so nothing rings on
        after a voice is reset. */
    void reset() override { state = nullptr; }
    void blockDone() override {}

    /** Filters count samples in place with taps {a0, a1, a2, 1, b1, b2}. */
    void filter (float* samples, int count, const float* taps) noexcept;

private:
    DorvikDSP::IirState* state = nullptr;
    uint8_t* workBuffer = nullptr;
};
