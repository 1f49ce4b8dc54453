// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/DelayBuffer.h"

#include <algorithm>
#include <cstring>

void DelayBuffer::allocate (float newSampleRate, float newMaxDelayMs)
{
    sampleRate = newSampleRate;
    maxDelayMs = newMaxDelayMs;

    const auto n = std::max (1, (int) ((double) sampleRate * (double) maxDelayMs * 0.001));
    length = n + ((4 - n % 4) % 4) + 64;
    allocatedCount = length + 4;
    data.assign ((size_t) allocatedCount, 0.0f);
    writePosition = 4;
    valid = true;
    written = false;
}

void DelayBuffer::clear() noexcept
{
    if (! written)
        return;
    std::fill (data.begin(), data.end(), 0.0f);
    written = false;
}

void DelayBuffer::write (const float* block, int count) noexcept
{
    if (! valid || count <= 0)
        return;
    written = true;

    auto* d = data.data();
    const auto end = length + 4;

    while (count > 0)
    {
        const auto n = std::min (count, end - writePosition);
        std::memcpy (d + writePosition, block, sizeof (float) * (size_t) n);
        block += n;
        count -= n;
        writePosition += n;

        if (writePosition >= end)
            writePosition -= length;
    }

    // Refreshed after every write, not only on a wrap: a block that ends exactly at the
    // end of the circle would otherwise leave the guard one lap old until the next write.
    std::memcpy (d, d + length, sizeof (float) * 4);
}
