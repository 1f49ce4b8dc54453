#pragma once

#include "core/kernel/ProcessBlock.h"

#include <cstdint>

namespace DorvikDSP
{

/** A deterministic white-noise generator in [-1, 1). Every instance starts from the
    same seed, so sources that run in step produce the same values. */
class Noise : public ProcessBlock
{
public:
    static constexpr int32_t initialSeed = 404933;

    /** Fills count samples; the state carries on across calls and survives reset. */
    void generate (float* dst, int count) noexcept;

    int32_t getState() const noexcept { return state; }

private:
    int32_t state = initialSeed;
};

} // namespace DorvikDSP
