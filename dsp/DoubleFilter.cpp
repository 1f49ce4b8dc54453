// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/DoubleFilter.h"

#include "core/math/MathHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float resonanceDb = -3.0f;
} // namespace

DoubleFilter::DoubleFilter() = default;

void DoubleFilter::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
    memory.assign ((size_t) (2 * std::max (numChannels, 0)), Integrators {});
    designKnown = false; // the design depends on the rate
}

void DoubleFilter::reset()
{
    std::fill (memory.begin(), memory.end(), Integrators {});
}

void DoubleFilter::noteToCutoffHz (float* buffer, int count) const noexcept
{
    using namespace DorvikDSP;

    if (count <= 0)
        return;

    const auto len = (VectorLength) count;
    mtofBuffer (buffer, len);
    clampToLevelInPlace (buffer, len, 20.0f, clampBelow);
    clampToLevelInPlace (buffer, len, (float) (sampleRate / 2.1), clampAbove);
}

DoubleFilter::Tuning DoubleFilter::tuningFor (float cutoffHz, float rate) noexcept
{
    // K and Q as BiquadCoefficients forms them, so the response is the same section's.
    const auto g = (double) std::tan ((float) (3.141592653589793 * (double) cutoffHz / (double) rate));
    const auto q = (double) (float) std::pow (10.0, (double) resonanceDb * 0.05);
    Tuning t;
    t.k = 1.0 / q;
    t.a1 = 1.0 / (1.0 + g * (g + t.k));
    t.a2 = g * t.a1;
    t.a3 = g * t.a2;
    return t;
}

void DoubleFilter::designFor (float control) noexcept
{
    if (designKnown && control == lastControl)
        return;
    float cutoffs[2] = { (0.8f * (control - 0.5f) + 0.08f) * 254.0f, (0.8f * control + 0.15f) * 254.0f };
    noteToCutoffHz (cutoffs, 2);
    lastCutoffs[0] = cutoffs[0];
    lastCutoffs[1] = cutoffs[1];
    highPass = tuningFor (cutoffs[0], (float) sampleRate);
    lowPass = tuningFor (cutoffs[1], (float) sampleRate);
    lastControl = control;
    designKnown = true;
}

void DoubleFilter::filterChannel (float* samples, int count, int channel) noexcept
{
    auto& hp = memory[(size_t) (2 * channel)];
    auto& lp = memory[(size_t) (2 * channel + 1)];
    const auto h = highPass, l = lowPass;
    double hBand = hp.band, hLow = hp.low, lBand = lp.band, lLow = lp.low;

    for (int i = 0; i < count; ++i)
    {
        const double x = samples[i];

        const double hv3 = x - hLow;
        const double hv1 = h.a1 * hBand + h.a2 * hv3;
        const double hv2 = hLow + h.a2 * hBand + h.a3 * hv3;
        hBand = 2.0 * hv1 - hBand;
        hLow = 2.0 * hv2 - hLow;
        const double high = x - h.k * hv1 - hv2;

        const double lv3 = high - lLow;
        const double lv1 = l.a1 * lBand + l.a2 * lv3;
        const double lv2 = lLow + l.a2 * lBand + l.a3 * lv3;
        lBand = 2.0 * lv1 - lBand;
        lLow = 2.0 * lv2 - lLow;
        samples[i] = (float) lv2;
    }

    // Memory that is no longer a number would stay so for good: start again from silence.
    if (! std::isfinite (hBand + hLow + lBand + lLow))
        hBand = hLow = lBand = lLow = 0.0;
    hp = { hBand, hLow };
    lp = { lBand, lLow };
}

void DoubleFilter::process (float* samples, int count, int channel, const DoubleFilterParameters* parameters)
{
    if (count <= 0 || parameters == nullptr || parameters->control == nullptr || channel < 0 || channel >= channelCount
        || (size_t) (2 * channel + 1) >= memory.size())
        return;

    designFor (parameters->control[0]);
    filterChannel (samples, count, channel);
}

void DoubleFilter::processStereo (float* left, float* right, int count, const DoubleFilterParameters* parameters)
{
    process (left, count, 0, parameters);
    process (right, count, 1, parameters);
}
