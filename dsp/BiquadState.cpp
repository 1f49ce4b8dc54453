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

void IPPBiquadState::filter (float* samples, int count, const float* taps) noexcept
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

    DorvikDSP::iirFilter (samples, samples, (DorvikDSP::VectorLength) count, state);
}
