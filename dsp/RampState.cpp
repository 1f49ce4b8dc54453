// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/RampState.h"

#include <new>

IPPRampState::~IPPRampState()
{
    DorvikDSP::alignedFree (workBuffer);
}

std::unique_ptr<IPPRampState> IPPRampState::create()
{
    std::unique_ptr<IPPRampState> ramp (new IPPRampState());
    DorvikDSP::iirGetStateSize (1, &ramp->workSize);
    ramp->workBuffer = static_cast<uint8_t*> (DorvikDSP::alignedMalloc (ramp->workSize));
    if (ramp->workBuffer == nullptr)
        throw std::bad_alloc();
    DorvikDSP::iirInit (&ramp->state, ramp->taps, 1, &ramp->seed, ramp->workBuffer);
    return ramp;
}

void IPPRampState::reset()
{
    DorvikDSP::bytesZero (workBuffer, (DorvikDSP::VectorLength) workSize);
    // The header lives in the zeroed buffer too; rebuild it around a zero seed.
    seed = 0.0f;
    DorvikDSP::iirInit (&state, taps, 1, &seed, workBuffer);
}

void IPPRampState::accumulate (float start, const float* increments, float* dst, DorvikDSP::VectorLength len) noexcept
{
    seed = start;
    DorvikDSP::iirInit (&state, taps, 1, &seed, workBuffer);
    DorvikDSP::iirFilter (increments, dst, len, state);
}

void accumulateRamp (float start, const float* increments, float* dst, DorvikDSP::VectorLength len, IPPRampState& rampState) noexcept
{
    rampState.accumulate (start, increments, dst, len);
}
