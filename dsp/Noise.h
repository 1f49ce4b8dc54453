// SPDX-License-Identifier: GPL-3.0-or-later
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

    /** The next value, as generate would write it. */
    float next() noexcept
    {
        const auto s = (uint32_t) state;
        state = (int32_t) (s * 435898247u + 382842987u);
        return valueOf (s);
    }

    /** Moves on by count values without writing them. */
    void skip (int count) noexcept
    {
        auto s = (uint32_t) state;
        for (int i = 0; i < count; ++i)
            s = s * 435898247u + 382842987u;
        state = (int32_t) s;
    }

    int32_t getState() const noexcept { return state; }

private:
    static float valueOf (uint32_t s) noexcept { return (float) ((int32_t) (s & 0x7FFFFFFFu) - (1 << 30)) * 9.3132257e-10f; }

    int32_t state = initialSeed;
};

} // namespace DorvikDSP
