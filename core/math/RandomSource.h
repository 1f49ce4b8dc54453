// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

/** The per-instance random generator behind parameter randomisation and the engine's
    random choices.

    It keeps the contract the engine was designed around (values 0 to 32767, like the
    classic C library generator) without touching the process-wide generator: glibc's
    rand() has RAND_MAX 2^31-1 and takes a lock, and instances must not disturb each
    other. Deterministic for a given seed, so tests can inject one. */
class RandomSource
{
public:
    static constexpr int maxValue = 32767;

    explicit RandomSource (uint32_t seed = 1) noexcept { setSeed (seed); }

    void setSeed (uint32_t seed) noexcept { state = seed; }

    /** A seed of its own for each stream of one instance: streams that draw in a
        different order from one another (one generator per voice, say) keep the draws of
        each independent of how the host cut its blocks, and one instance seed still
        tells every stream apart from another instance's. */
    static uint32_t derive (uint32_t seed, uint32_t stream) noexcept
    {
        // splitmix64's finaliser: every bit of seed and stream reaches every bit out.
        uint64_t z = ((uint64_t) seed << 32 | stream) + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return (uint32_t) ((z ^ (z >> 31)) >> 16);
    }

    /** Next value in 0..32767. */
    int next() noexcept
    {
        // 32-bit linear congruential step; the high bits have the best period.
        state = state * 1103515245u + 12345u;
        return (int) ((state >> 16) & 0x7fffu);
    }

private:
    uint32_t state = 1;
};
