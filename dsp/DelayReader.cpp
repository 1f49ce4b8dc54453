#include "dsp/DelayReader.h"

#include <algorithm>
#include <cmath>

void DelayReader::read (const float* delaySeconds, float* out, const DelayBuffer& buffer, int count) noexcept
{
    if (count <= 0)
        return;

    const auto L = buffer.length;

    if (! buffer.valid || L <= 0)
    {
        std::fill (out, out + count, 0.0f);
        return;
    }

    const auto* data = buffer.data.data();
    const auto top = L + 3;
    // The outermost tap lies three samples beyond the whole delay; it must still hold a
    // sample that is not overwritten yet when the first sample of a block is read.
    const auto longest = (float) (L - std::max (count, maxCount) - 3);

    auto tap = [data, top] (int p) noexcept { return data[std::clamp (p, 0, top)]; };

    for (int k = 0; k < count; ++k)
    {
        auto d = delaySeconds[k] * sampleRate;
        d = std::max (d, minimumDelay);
        d = std::min (d, longest);

        if (! std::isfinite (d))
            d = minimumDelay;

        const auto i = (int) d;
        const auto f = d - (float) i;
        const auto w = f * -0.1666667f + 0.1666667f;

        auto p = writePosition + k - i - 64;
        while (p < 4)
            p += L;

        const auto y0 = tap (p);
        const auto y1 = tap (p - 1);
        const auto y2 = tap (p - 2);
        const auto y3 = tap (p - 3);

        out[k] = y1 + f * ((y2 - y1) - w * (2.0f * y0 - 3.0f * y1 + y3 + f * (y3 - y0 - 3.0f * (y2 - y1))));
    }

    writePosition = (writePosition + count) % L;
}

void DelayReader::readConstant (float delaySeconds, float* out, const DelayBuffer& buffer, int count) noexcept
{
    if (count <= 0)
        return;

    const auto L = buffer.length;

    if (! buffer.valid || L <= 0)
    {
        std::fill (out, out + count, 0.0f);
        return;
    }

    const auto* data = buffer.data.data();
    const auto top = L + 3;
    const auto longest = (float) (L - std::max (count, maxCount) - 3);

    auto d = delaySeconds * sampleRate;
    d = std::max (d, minimumDelay);
    d = std::min (d, longest);

    if (! std::isfinite (d))
        d = minimumDelay;

    const auto i = (int) d;
    const auto f = d - (float) i;
    const auto w = f * -0.1666667f + 0.1666667f;

    auto position = [this, L, i] (int k) noexcept
    {
        auto p = writePosition + k - i - 64;
        while (p < 4)
            p += L;
        return p;
    };
    auto tap = [data, top] (int p) noexcept { return data[std::clamp (p, 0, top)]; };

    if (f == 0.0f)
    {
        // y1 + 0 * (...) is y1: a whole-sample delay copies the stored signal, in one
        // piece when the block does not wrap around the circle.
        const auto first = position (0) - 1;
        if (first >= 0 && position (count - 1) - 1 == first + count - 1 && first + count - 1 <= top)
            std::copy (data + first, data + first + count, out);
        else
            for (int k = 0; k < count; ++k)
                out[k] = tap (position (k) - 1);
    }
    else
    {
        for (int k = 0; k < count; ++k)
        {
            const auto p = position (k);
            const auto y0 = tap (p);
            const auto y1 = tap (p - 1);
            const auto y2 = tap (p - 2);
            const auto y3 = tap (p - 3);

            out[k] = y1 + f * ((y2 - y1) - w * (2.0f * y0 - 3.0f * y1 + y3 + f * (y3 - y0 - 3.0f * (y2 - y1))));
        }
    }

    writePosition = (writePosition + count) % L;
}
