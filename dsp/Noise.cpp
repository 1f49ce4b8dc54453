// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/Noise.h"

namespace DorvikDSP
{

void Noise::generate (float* dst, int count) noexcept
{
    // Unsigned arithmetic: the generator relies on 32-bit wrap-around.
    auto s = (uint32_t) state;

    for (int i = 0; i < count; ++i)
    {
        dst[i] = valueOf (s);
        s = s * 435898247u + 382842987u;
    }

    state = (int32_t) s;
}

} // namespace DorvikDSP
