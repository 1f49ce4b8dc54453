// SPDX-License-Identifier: GPL-3.0-or-later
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

/** A section held in the vector library's filter state. A new design rebuilds the
    state around the memory of the previous one, so designs may change between
    sub-blocks without a jump in the memory; an unchanged design keeps its state, and
    the memory stays in double precision from block to block. */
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

    /** Two channels in one pass, each through its own pair of sections in series: left
        through first[0] then second[0], right through first[1] then second[1]; the
        first sections take taps, the second nextTaps. Each channel comes out exactly as
        from filter() through its first section and then through its second. */
    static void filterPairInSeries (IPPBiquadState* const first[2], IPPBiquadState* const second[2], float* left, float* right, int count,
                                    const float* taps, const float* nextTaps) noexcept;

    /** Two signals in one pass, a through sections[0] and b through sections[1], both with
        taps: each comes out exactly as from filter() through its own section. */
    static void filterPair (IPPBiquadState* const sections[2], float* a, float* b, int count, const float* taps) noexcept;

private:
    /** Brings the state to the design, keeping its memory. */
    void design (const float* taps) noexcept;

    DorvikDSP::IirState* state = nullptr;
    uint8_t* workBuffer = nullptr;
    float stateTaps[6] {}; // the design the state holds
};
