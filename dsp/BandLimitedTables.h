// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

namespace DorvikDSP
{

/** Band-limited single cycles of the triangle and the rising saw, one table per level of
    harmonic content, shared read-only by every oscillator of every instance. Level k holds
    only the harmonics that stay below half the sample rate for every frequency up to the
    next level's, so a read that crossfades levels k and k + 1 never aliases. */
class BandLimitedTables
{
public:
    static constexpr int numLevels = 735;
    static constexpr int tableSize = 1024;
    /** The most harmonics a table of tableSize samples can hold. */
    static constexpr int maxHarmonics = tableSize / 2 - 1;

    enum Wave
    {
        triangleWave = 0,
        sawWave = 1
    };

    /** The process's tables, computed by the first caller. Call it off the audio thread
        before an oscillator reads in band-limited mode. */
    static const BandLimitedTables& get();

    /** The frequency of level k as a fraction of the sample rate. */
    static double levelFrequency (int level) noexcept;
    /** The number of harmonics that level k holds. */
    static int harmonicsOfLevel (int level) noexcept;

    /** The wave at phase p (0..1) for a frequency given as a fraction of the sample rate,
        read with linear interpolation and crossfaded between the two nearest levels. */
    float read (Wave wave, float phase, double normalisedFrequency) const noexcept;

    const float* table (Wave wave, int level) const noexcept;

private:
    BandLimitedTables();

    std::unique_ptr<float[]> samples;
};

} // namespace DorvikDSP
