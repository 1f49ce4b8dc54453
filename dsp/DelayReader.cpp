// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/DelayReader.h"

#include "core/kernel/CodePlacement.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The circle's positions 0 .. length + 3 and the delays a block may ask for. */
struct Circle
{
    const float* data;
    int length;
    int top;
    float longest;

    float tap (int p) const noexcept { return data[std::clamp (p, 0, top)]; }

    /** Four-point Lagrange interpolation between the taps below p, at fraction f. */
    float interpolate (int p, float f) const noexcept
    {
        const auto w = f * -0.1666667f + 0.1666667f;
        const auto y0 = tap (p);
        const auto y1 = tap (p - 1);
        const auto y2 = tap (p - 2);
        const auto y3 = tap (p - 3);
        return y1 + f * ((y2 - y1) - w * (2.0f * y0 - 3.0f * y1 + y3 + f * (y3 - y0 - 3.0f * (y2 - y1))));
    }
};

/** The circle behind buffer, or none (with out silenced) when it holds nothing to read. */
bool findCircle (const DelayBuffer& buffer, int count, int maxCount, float* out, Circle& circle) noexcept
{
    if (! buffer.valid || buffer.length <= 0)
    {
        std::fill (out, out + count, 0.0f);
        return false;
    }
    // The outermost tap lies three samples beyond the whole delay; it must still hold a
    // sample that is not overwritten yet when the first sample of a block is read.
    circle = { buffer.data.data(), buffer.length, buffer.length + 3, (float) (buffer.length - std::max (count, maxCount) - 3) };
    return true;
}
} // namespace

// Both are asked once or twice for every read of a block: inlined, they cost no call.
inline float DelayReader::delayInSamples (float seconds, float longest) const noexcept
{
    auto d = seconds * sampleRate;
    d = std::max (d, minimumDelay);
    d = std::min (d, longest);
    return std::isfinite (d) ? d : minimumDelay;
}

inline int DelayReader::position (int k, int whole, int length) const noexcept
{
    auto p = writePosition + k - whole - 64;
    while (p < 4)
        p += length;
    return p;
}

void DelayReader::read (const float* delaySeconds, float* out, const DelayBuffer& buffer, int count) noexcept
{
    Circle circle;
    if (count <= 0 || ! findCircle (buffer, count, maxCount, out, circle))
        return;

    for (int k = 0; k < count; ++k)
    {
        const auto d = delayInSamples (delaySeconds[k], circle.longest);
        const auto i = (int) d;
        out[k] = circle.interpolate (position (k, i, circle.length), d - (float) i);
    }

    writePosition = (writePosition + count) % circle.length;
}

// Inlined into both readers, so each is one function with its channel count fixed.
template <int channels>
__attribute__ ((always_inline)) inline bool DelayReader::readConstantInto (float delaySeconds, const DelayBuffer* const* buffers, float* const* outs, int count) noexcept
{
    if (count <= 0)
        return false;
    Circle circles[channels];
    bool found = true;
    for (int c = 0; c < channels; ++c)
        found = findCircle (*buffers[c], count, maxCount, outs[c], circles[c]) && found;
    if (! found)
        return false;

    // The circles are alike: the delay and its taps are the first one's for all.
    const auto d = delayInSamples (delaySeconds, circles[0].longest);
    const auto i = (int) d;
    const auto f = d - (float) i;
    const auto L = circles[0].length;

    // A delay of no time, the usual setting, is the shortest whole one: its path is laid
    // out first, the interpolation's out of its way.
    if (DK_USUAL (f == 0.0f))
    {
        // y1 + 0 * (...) is y1: a whole-sample delay copies the stored signal, in one
        // piece when the block does not wrap around the circle.
        const auto first = position (0, i, L) - 1;
        if (first >= 0 && position (count - 1, i, L) - 1 == first + count - 1 && first + count - 1 <= circles[0].top)
            for (int c = 0; c < channels; ++c)
                std::copy (circles[c].data + first, circles[c].data + first + count, outs[c]);
        else
            for (int k = 0; k < count; ++k)
                for (int c = 0; c < channels; ++c)
                    outs[c][k] = circles[c].tap (position (k, i, L) - 1);
    }
    else
    {
        for (int k = 0; k < count; ++k)
            for (int c = 0; c < channels; ++c)
                outs[c][k] = circles[c].interpolate (position (k, i, L), f);
    }

    writePosition = (writePosition + count) % L;
    return true;
}

void DelayReader::readConstant (float delaySeconds, float* out, const DelayBuffer& buffer, int count) noexcept
{
    const DelayBuffer* buffers[] = { &buffer };
    float* outs[] = { out };
    readConstantInto<1> (delaySeconds, buffers, outs, count);
}

void DelayReader::readConstantPair (DelayReader& second, float delaySeconds, float* out, float* secondOut, const DelayBuffer& buffer,
                                    const DelayBuffer& secondBuffer, int count) noexcept
{
    const bool alike = second.writePosition == writePosition && second.maxCount == maxCount && second.sampleRate == sampleRate
                       && second.minimumDelay == minimumDelay && buffer.valid && secondBuffer.valid && buffer.length == secondBuffer.length;
    if (! alike)
    {
        readConstant (delaySeconds, out, buffer, count);
        second.readConstant (delaySeconds, secondOut, secondBuffer, count);
        return;
    }
    const DelayBuffer* buffers[] = { &buffer, &secondBuffer };
    float* outs[] = { out, secondOut };
    if (readConstantInto<2> (delaySeconds, buffers, outs, count))
        second.writePosition = writePosition;
}
