// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/BandLimitedTables.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace DorvikDSP
{
namespace
{
// Level 0 holds every harmonic a table can; the top level's frequency is half the rate.
const double lowestFrequency = 0.5 / BandLimitedTables::maxHarmonics;
const double levelRatio = std::pow ((double) BandLimitedTables::maxHarmonics, 1.0 / (BandLimitedTables::numLevels - 1));
const double logLevelRatio = std::log (levelRatio);

/** The cosine-phase triangle 1 - 4 min (p, 1 - p) and the saw 2 p - 1, harmonic by harmonic. */
double amplitude (BandLimitedTables::Wave wave, int n)
{
    // The triangle's odd cosine harmonics fall as 8 / (π² n²); the saw has −2 / (π n) on every
    // sine harmonic.
    constexpr double pi = 3.14159265358979323846;
    if (wave == BandLimitedTables::triangleWave)
        return (n % 2 == 1) ? 8.0 / (pi * pi * n * n) : 0.0;
    return -2.0 / (pi * n);
}
} // namespace

double BandLimitedTables::levelFrequency (int level) noexcept
{
    return lowestFrequency * std::pow (levelRatio, (double) level);
}

int BandLimitedTables::harmonicsOfLevel (int level) noexcept
{
    // Safe up to the next level's frequency, where the crossfade hands over.
    const auto limit = 0.5 / levelFrequency (level + 1);
    // ceil − 1 is the largest whole number strictly below the limit (3.0 gives 2, 3.2 gives 3).
    // Level 0 gets about 506 harmonics, and the top level, whose next frequency lies above 0.5,
    // gets 0.
    auto n = (int) std::ceil (limit) - 1;
    return std::clamp (n, 0, maxHarmonics);
}

// Layout: wave first, then level, then tableSize samples.
BandLimitedTables::BandLimitedTables() : samples (new float[(size_t) 2 * numLevels * tableSize])
{
    constexpr double twoPi = 6.28318530717958647692;
    std::vector<double> cosines (tableSize), sines (tableSize);
    for (int i = 0; i < tableSize; ++i)
    {
        // Basis tables for one cycle; the index (n × i) % tableSize then gives harmonic n exactly,
        // with no further trigonometry.
        cosines[(size_t) i] = std::cos (twoPi * i / tableSize);
        sines[(size_t) i] = std::sin (twoPi * i / tableSize);
    }

    for (auto wave : { triangleWave, sawWave })
    {
        // Each level is the one before with its highest harmonics taken away, so the whole
        // set costs about as much as a single full table.
        std::vector<double> sum ((size_t) tableSize, 0.0);
        auto addHarmonic = [&] (int n, double sign) {
            const auto a = sign * amplitude (wave, n);
            if (a == 0.0)
                return;
            const auto& basis = wave == triangleWave ? cosines : sines;
            for (int i = 0; i < tableSize; ++i)
                sum[(size_t) i] += a * basis[(size_t) ((n * i) % tableSize)];
        };

        int held = 0;
        for (int level = 0; level < numLevels; ++level)
        {
            const auto wanted = harmonicsOfLevel (level);
            // Harmonic counts only shrink from level to level, so in practice the second loop does
            // the work. It subtracts the highest harmonic held, then lowers the count.
            while (held < wanted)
                addHarmonic (++held, 1.0);
            while (held > wanted)
                addHarmonic (held--, -1.0);
            auto* t = samples.get() + ((size_t) wave * numLevels + (size_t) level) * tableSize;
            for (int i = 0; i < tableSize; ++i)
                t[i] = (float) sum[(size_t) i];
        }
    }
}

const BandLimitedTables& BandLimitedTables::get()
{
    // A function-local static is built once, on the first call, and the language makes that
    // initialisation thread-safe.
    static const BandLimitedTables tables;
    return tables;
}

const float* BandLimitedTables::table (Wave wave, int level) const noexcept
{
    level = std::clamp (level, 0, numLevels - 1);
    return samples.get() + ((size_t) wave * numLevels + (size_t) level) * tableSize;
}

float BandLimitedTables::read (Wave wave, float phase, double normalisedFrequency) const noexcept
{
    double position = 0.0;
    // Frequencies at or below level 0's frequency read level 0. Otherwise the level is log base
    // ratio of the frequency over level 0's, so level 0's frequency × ratio^10 gives position 10.
    if (normalisedFrequency > lowestFrequency)
        position = std::log (normalisedFrequency / lowestFrequency) / logLevelRatio;
    position = std::min (position, (double) (numLevels - 1));
    const auto level = (int) position;
    const auto between = (float) (position - level);

    auto index = (double) phase * tableSize;
    // Wraps the index into 0 to tableSize, so a phase outside 0 to 1 still reads; −0.25 gives 768.
    index -= std::floor (index / tableSize) * tableSize;
    auto i0 = (int) index;
    const auto fraction = (float) (index - i0);
    // tableSize is a power of two; the mask also catches an index that rounding has pushed to
    // tableSize.
    i0 &= tableSize - 1;
    const auto i1 = (i0 + 1) & (tableSize - 1);

    auto at = [&] (int l) {
        const auto* t = table (wave, l);
        return t[i0] + fraction * (t[i1] - t[i0]);
    };
    const auto low = at (level);
    // Skips the second table when there is nothing to crossfade.
    if (between <= 0.0f || level + 1 >= numLevels)
        return low;
    return low + between * (at (level + 1) - low);
}

} // namespace DorvikDSP
