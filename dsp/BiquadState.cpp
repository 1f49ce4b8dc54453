#include "dsp/BiquadState.h"

#include <algorithm>
#include <cmath>
#include <new>

IPPBiquadState::IPPBiquadState()
{
    int size = 0;
    DorvikDSP::biquadGetStateSize (1, &size);
    workBuffer = static_cast<uint8_t*> (DorvikDSP::alignedMalloc (size));

    if (workBuffer == nullptr)
        throw std::bad_alloc();
}

IPPBiquadState::~IPPBiquadState()
{
    DorvikDSP::alignedFree (workBuffer);
}

void IPPBiquadState::design (const float* taps) noexcept
{
    if (state == nullptr || ! std::equal (taps, taps + 6, stateTaps))
    {
        const double memory[2] = { state != nullptr ? state->delay[0] : 0.0, state != nullptr ? state->delay[1] : 0.0 };
        DorvikDSP::biquadInit (&state, taps, 1, nullptr, workBuffer);
        state->delay[0] = memory[0];
        state->delay[1] = memory[1];
        std::copy (taps, taps + 6, stateTaps);
    }

    // Memory that is no longer a number would stay so for good: start again from silence.
    if (! std::isfinite (state->delay[0]) || ! std::isfinite (state->delay[1]))
        state->delay[0] = state->delay[1] = 0.0;
}

void IPPBiquadState::filter (float* samples, int count, const float* taps) noexcept
{
    design (taps);
    DorvikDSP::iirFilter (samples, samples, (DorvikDSP::VectorLength) count, state);
}

void IPPBiquadState::filterThen (IPPBiquadState& next, float* samples, int count, const float* taps, const float* nextTaps) noexcept
{
    design (taps);
    next.design (nextTaps);

    const double* t = state->taps;
    const double* u = next.state->taps;
    double d0 = state->delay[0], d1 = state->delay[1];
    double e0 = next.state->delay[0], e1 = next.state->delay[1];
    for (int i = 0; i < count; ++i)
    {
        const double x = samples[i];
        const double y = t[0] * x + d0;
        d0 = t[1] * x - t[3] * y + d1;
        d1 = t[2] * x - t[4] * y;

        // Rounded between the sections as the samples are between two calls.
        const double v = (double) (float) y;
        const double z = u[0] * v + e0;
        e0 = u[1] * v - u[3] * z + e1;
        e1 = u[2] * v - u[4] * z;
        samples[i] = (float) z;
    }
    state->delay[0] = d0;
    state->delay[1] = d1;
    next.state->delay[0] = e0;
    next.state->delay[1] = e1;
}
