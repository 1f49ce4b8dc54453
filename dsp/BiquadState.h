#pragma once

#include "dsp/BiquadCoefficients.h"

/** The running memory of one second-order section. */
class BiquadState
{
public:
    virtual ~BiquadState() = default;
    virtual void reset() = 0;
    virtual void blockDone() = 0;

    /** Filters count samples in place with the given design, carrying the memory over
        from the previous call even when the design changed in between. */
    virtual void filter (float* samples, int count, const BiquadCoefficients& c) noexcept = 0;
};

/** A transposed direct-form II section. Like the section state it stands in for, its
    reset keeps the memory: only the filter's prepare clears it. */
class DirectBiquadState : public BiquadState
{
public:
    void reset() override {}
    void blockDone() override {}

    void filter (float* samples, int count, const BiquadCoefficients& c) noexcept override
    {
        auto s1 = memory[0];
        auto s2 = memory[1];

        for (int i = 0; i < count; ++i)
        {
            const auto x = samples[i];
            const auto y = c.a0 * x + s1;
            s1 = c.a1 * x - c.b1 * y + s2;
            s2 = c.a2 * x - c.b2 * y;
            samples[i] = y;
        }

        memory[0] = s1;
        memory[1] = s2;
    }

    float memory[2] = { 0.0f, 0.0f };
};
