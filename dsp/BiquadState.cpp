#include "dsp/BiquadState.h"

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
    float memory[2] = { 0.0f, 0.0f };

    if (state != nullptr)
        DorvikDSP::iirGetDelayLine (state, memory);

    // Memory that is no longer a number would stay so for good: start again from silence.
    if (! std::isfinite (memory[0]) || ! std::isfinite (memory[1]))
        memory[0] = memory[1] = 0.0f;

    DorvikDSP::biquadInit (&state, taps, 1, memory, workBuffer);
    DorvikDSP::iirFilter (samples, samples, (DorvikDSP::VectorLength) count, state);
}
