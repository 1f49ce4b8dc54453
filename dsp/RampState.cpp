// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/RampState.h"

std::unique_ptr<IPPRampState> IPPRampState::create()
{
    return std::unique_ptr<IPPRampState> (new IPPRampState());
}

void IPPRampState::accumulate (float start, const float* increments, float* dst, DorvikDSP::VectorLength len) noexcept
{
    // The order-1 filter's steps with its taps (b = 0, 1; a = 1, -1) written in, so the
    // sums and their rounding are the vector library's filter's: y = 0 x + d, then
    // d = 1 x - (-1) y + 0. The products by 0 and the added 0 stay, as they decide the
    // sign of a zero.
    double d = (double) start;
    for (DorvikDSP::VectorLength i = 0; i < len; ++i)
    {
        const double x = increments[i];
        const double y = 0.0 * x + d;
        d = 1.0 * x - -1.0 * y + 0.0;
        dst[i] = (float) y;
    }
}

void accumulateRamp (float start, const float* increments, float* dst, DorvikDSP::VectorLength len, IPPRampState& rampState) noexcept
{
    rampState.accumulate (start, increments, dst, len);
}
