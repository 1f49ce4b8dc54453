// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/Waveshaper.h"

#include "core/math/Vector.h"

#include <algorithm>
#include <cmath>

namespace
{
// Shapes one channel's block in place: it adds the input offset (given in percent), bends each
// sample through the selected curve, can add a sine fold driven by per-sample depth and rate
// buffers, and can finish with a fixed 20 Hz high-pass. The skew curve has its own loop in
// applySkew. Every other curve goes sample by sample through shape, with the amount read at that
// sample. Between calls, state is kept only inside the high-pass, which prepare sets up per
// channel.
constexpr float halfPi = 1.5707963267948966f;
constexpr float pi = 3.141592653589793f;

// Clamps to -1..1. The Chebyshev cases depend on this, because their polynomials leave that range
// once |x| exceeds 1.
float limit (float x) noexcept { return std::min (std::max (x, -1.0f), 1.0f); }

float sign (float x) noexcept { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }

/** One sample through a curve other than the skew; a the amount. Curves that divide
    by a drive-dependent normaliser fall back to the identity, their limit, where the
    normaliser is 0. */
float shape (int type, float x, float a) noexcept
{
    switch (type)
    {
        case 0:
            return limit (x);
        // At c = 1 this gives 1.5 * (1 - 1/3) = 1, with slope 1.5 * (1 - c * c) = 0, so the
        // clipped ends meet the curve smoothly.
        case 1:
        {
            const auto c = limit (x);
            return 1.5f * (c - c * c * c / 3.0f);
        }
        case 2:
        {
            // Amount 0 gives k = 0.5 and amount 1 gives k = 10.5. Dividing by tanh (k) makes x = 1
            // map to 1 at every drive. n is 0 only at k = 0, that is amount -0.05.
            const auto k = 10.0f * a + 0.5f;
            const auto n = std::tanh (k);
            return n != 0.0f ? std::tanh (k * x) / n : x;
        }
        case 3:
        {
            // Odd-symmetric: each half rises from 0 toward ±1 without reaching it, and grows
            // steeper as k grows.
            const auto k = 10.0f * a + 0.5f;
            if (x > 0.0f)
                return 1.0f - std::exp (-k * x);
            if (x < 0.0f)
                return std::exp (k * x) - 1.0f;
            return 0.0f;
        }
        case 4:
            return std::sin (halfPi * x);
        case 5:
            return limit (2.0f * x * x - 1.0f);
        case 6:
            return limit (4.0f * x * x * x - 3.0f * x);
        case 7:
        {
            const auto xx = x * x;
            return limit (8.0f * xx * xx - 8.0f * xx + 1.0f);
        }
        case 8:
        {
            const auto xx = x * x;
            return limit (16.0f * xx * xx * x - 20.0f * xx * x + 5.0f * x);
        }
        case 10:
            // The exponent runs from 1 at amount 0 (the identity) to 0.25 at amount 1, which lifts
            // small magnitudes: 0.0625 becomes 0.5.
            return sign (x) * std::pow (std::abs (x), 1.0f - 0.75f * a);
        case 11:
        {
            // Arctangent saturation normalised so that 1 maps to 1.
            const auto drive = 6.0f * a + 1.0f;
            const auto n = std::atan (drive);
            return n != 0.0f ? std::atan (drive * x) / n : x;
        }
        case 12:
        {
            // Logarithmic compression of the magnitude, normalised so that 1 maps to 1.
            const auto m = 10.0f * a + 1.0f;
            if (m <= 0.0f)
                return x;
            const auto n = std::log1p (m);
            return n != 0.0f ? sign (x) * std::log1p (m * std::abs (x)) / n : x;
        }
        // Also covers the skew (9), which process sends to applySkew instead.
        default:
            return x;
    }
}
} // namespace

Waveshaper::Waveshaper() = default;

void Waveshaper::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
    // The high-pass is prepared whether or not dcFilterOn is set, so switching it on later finds
    // it ready.
    dcFilter.prepare (numChannels, newSampleRate);
}

void Waveshaper::applySkew (float* samples, int count, const ParameterValue& amount) noexcept
{
    // The sign of s sets which way the ramp bows. Keeping 0.98 below 1 keeps |k| under 1 for
    // amounts within -1..1.
    const auto s = positiveSkew ? 0.98f : -0.98f;

    // A zero amount held over the whole block is the identity, so the loop is skipped.
    if (amount.blockValue() == 0.0f && amount.isConstantOver (count))
        return;

    // The denominator only reaches 0 for inputs beyond -1..1 or amounts beyond -1..1;
    // such samples pass unbent rather than becoming infinite.
    for (int i = 0; i < count; ++i)
    {
        const auto k = amount.sampleValue (i) * s;
        const auto x = samples[i];
        const auto t = x * (1.0f - k);
        // Example with k = 0.49 and x = 0.5: t = 0.255 and u = 1.49 - 0.49 = 1.0, so the sample
        // becomes 0.255. At x = 1 the result is (1 - k) / (1 - k) = 1, and at x = 0 it is 0, so
        // both ends stay put.
        const auto u = 1.0f + k - 2.0f * k * std::abs (x);
        if (u != 0.0f)
            samples[i] = t / u;
    }
}

void Waveshaper::process (float* samples, int count, int channel, const WaveshaperParameters* parameters)
{
    if (count <= 0)
        return;

    const auto& p = *parameters;

    // The offset is in percent: 50 adds 0.5 to each sample.
    if (p.inputOffset.useBuffer)
    {
        for (int i = 0; i < count; ++i)
            samples[i] += p.inputOffset.buffer[i] * 0.01f;
    }
    else
    {
        const auto o = p.inputOffset.value * 0.01f;
        for (int i = 0; i < count; ++i)
            samples[i] += o;
    }

    // skew lies inside the hardClip..logarithmic range, so it must be tested first. A curveType
    // outside that range leaves the samples unbent.
    if (curveType == skew)
        applySkew (samples, count, p.amount);
    else if (curveType >= hardClip && curveType <= logarithmic)
        for (int i = 0; i < count; ++i)
            samples[i] = shape (curveType, samples[i], p.amount.sampleValue (i));

    // The fold runs only when depth and rate both arrive as per-sample buffers. Constant values
    // for either one skip it.
    if (foldOn && p.foldDepth.useBuffer && p.foldRate.useBuffer)
        for (int i = 0; i < count; ++i)
        {
            const auto x = samples[i];
            samples[i] = x + 0.3f * p.foldDepth.buffer[i] * std::sin (5.0f * pi * x * (5.0f * p.foldRate.buffer[i] + 0.1f));
        }

    if (dcFilterOn)
    {
        // Set up on every call with constant settings: cutoff 20, resonance -3, gain 0.
        BiquadFilterParameters dc;
        dc.cutoff.setConstant (20.0f);
        dc.resonance.setConstant (-3.0f);
        dc.gain.setConstant (0.0f);
        dcFilter.process (samples, count, channel, &dc);
    }
}
