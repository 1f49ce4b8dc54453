// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/BiquadCoefficients.h"

#include <cmath>

namespace
{
constexpr double sqrt2 = 1.4142135623730951;
constexpr double pi = 3.141592653589793;
} // namespace

// Types outside lowPass..allPass are rejected here, so the switch's default can only be allPass;
// the sample-rate test is written as a negation so that a NaN rate is also rejected.
void BiquadCoefficients::calculate (float cutoffHz, float resonanceDb, float gainDb, int type)
{
    if (type < lowPass || type > allPass || ! (sampleRate > 0.0f))
        return;

    // K = tan(pi * fc / fs): at fc = 11025 Hz and fs = 44100 Hz this is tan(pi / 4) = 1, so KK = 1
    // and the shared term 2 * (KK - 1) comes out 0.
    const auto K = std::tan ((float) (pi * (double) cutoffHz / (double) sampleRate));
    // Q = 10^(dB / 20), so 0 dB gives Q = 1 and 6 dB gives about 1.995; every non-shelf response
    // uses it only through KQ = K / Q.
    const auto Q = (float) std::pow (10.0, (double) resonanceDb * 0.05);
    // Only peak takes its gain from gainDb; every other type takes it from resonanceDb, which is
    // how the shelves get their gain from the resonance argument.
    const auto g = type == peak ? gainDb : resonanceDb;
    // V is at least 1 for any finite g; the sign of g, not V, picks the boost or cut branch. For
    // example, -6 dB gives V of about 2 and the cut branch.
    const auto V = std::pow (10.0f, std::abs (g) / 20.0f);
    const auto KK = K * K;
    const auto KQ = K / Q;

    // Shelf terms: formed in double, rounded to float.
    const auto sqrt2VK = (float) (std::sqrt (2.0 * V) * K);
    // This is the shelf denominator 1 + sqrt2 * K + K^2; the boost shelves divide by it, and the
    // cut shelves use it as their numerator.
    const auto shelfNorm = (float) (1.0 + sqrt2 * K + (double) KK);

    float na0, na1, na2, nb1, nb2, denominator;

    switch (type)
    {
        case lowPass:
            denominator = 1.0f + KQ + KK;
            na0 = KK;
            na1 = 2.0f * KK;
            na2 = KK;
            nb1 = 2.0f * (KK - 1.0f);
            nb2 = 1.0f - KQ + KK;
            break;

        case highPass:
            denominator = 1.0f + KQ + KK;
            na0 = 1.0f;
            na1 = -2.0f;
            na2 = 1.0f;
            nb1 = 2.0f * (KK - 1.0f);
            nb2 = 1.0f - KQ + KK;
            break;

        case bandPass:
            denominator = 1.0f + KQ + KK;
            na0 = KQ;
            na1 = 0.0f;
            na2 = -KQ;
            nb1 = 2.0f * (KK - 1.0f);
            nb2 = 1.0f - KQ + KK;
            break;

        case notch:
            denominator = 1.0f + KQ + KK;
            na0 = 1.0f + KK;
            na1 = 2.0f * (KK - 1.0f);
            na2 = 1.0f + KK;
            nb1 = 2.0f * (KK - 1.0f);
            nb2 = 1.0f - KQ + KK;
            break;

        case peak:
            // The cut branch swaps V between the numerator and the denominator, so a cut is the
            // reciprocal of a boost of the same size. For example, K = 1, Q = 1 and V = 2 give a
            // boost with na0 = 4 over a denominator of 3.
            if (g >= 0.0f)
            {
                denominator = 1.0f + KQ + KK;
                na0 = 1.0f + V * KQ + KK;
                na1 = 2.0f * (KK - 1.0f);
                na2 = 1.0f - V * KQ + KK;
                nb1 = 2.0f * (KK - 1.0f);
                nb2 = 1.0f - KQ + KK;
            }
            else
            {
                denominator = 1.0f + V * KQ + KK;
                na0 = 1.0f + KQ + KK;
                na1 = 2.0f * (KK - 1.0f);
                na2 = 1.0f - KQ + KK;
                nb1 = 2.0f * (KK - 1.0f);
                nb2 = 1.0f - V * KQ + KK;
            }
            break;

        case lowShelf:
            // As with peak, the cut shelf is the boost shelf with its numerator and denominator
            // polynomials exchanged.
            if (g >= 0.0f)
            {
                denominator = shelfNorm;
                na0 = 1.0f + sqrt2VK + V * KK;
                na1 = 2.0f * (V * KK - 1.0f);
                na2 = 1.0f - sqrt2VK + V * KK;
                nb1 = 2.0f * (KK - 1.0f);
                nb2 = (float) (1.0 - sqrt2 * K + (double) KK);
            }
            else
            {
                denominator = 1.0f + sqrt2VK + V * KK;
                na0 = shelfNorm;
                na1 = 2.0f * (KK - 1.0f);
                na2 = (float) (1.0 - sqrt2 * K + (double) KK);
                nb1 = 2.0f * (V * KK - 1.0f);
                nb2 = 1.0f - sqrt2VK + V * KK;
            }
            break;

        case highShelf:
            if (g >= 0.0f)
            {
                denominator = shelfNorm;
                na0 = V + sqrt2VK + KK;
                na1 = 2.0f * (KK - V);
                na2 = V - sqrt2VK + KK;
                nb1 = 2.0f * (KK - 1.0f);
                nb2 = (float) (1.0 - sqrt2 * K + (double) KK);
            }
            else
            {
                denominator = V + sqrt2VK + KK;
                na0 = shelfNorm;
                na1 = 2.0f * (KK - 1.0f);
                na2 = (float) (1.0 - sqrt2 * K + (double) KK);
                nb1 = 2.0f * (KK - V);
                nb2 = V - sqrt2VK + KK;
            }
            break;

        // The numerator is the denominator with its coefficients reversed, which keeps the
        // magnitude at 1 at every frequency.
        default: // allPass
            denominator = 1.0f + KQ + KK;
            na0 = 1.0f - KQ + KK;
            na1 = 2.0f * (KK - 1.0f);
            na2 = 1.0f + KQ + KK;
            nb1 = 2.0f * (KK - 1.0f);
            nb2 = 1.0f - KQ + KK;
            break;
    }

    // A cutoff of 0, a negative one or one past Nyquist can zero the normaliser or make
    // it non-finite; keeping the previous design is safer than dividing by it.
    if (denominator == 0.0f || ! std::isfinite (denominator))
        return;

    // Dividing everything by the denominator makes the leading feedback coefficient 1, which is
    // the fixed 1 that the filters place in their taps.
    const auto norm = 1.0f / denominator;

    // The fields are written only after every early return has been passed, so a rejected design
    // leaves all five coefficients unchanged.
    a0 = na0 * norm;
    a1 = na1 * norm;
    a2 = na2 * norm;
    b1 = nb1 * norm;
    b2 = nb2 * norm;
}
