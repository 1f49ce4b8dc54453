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
