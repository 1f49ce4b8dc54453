// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dsp/DelayBuffer.h"

/** Reads a channel's circle at a per-sample fractional delay with four-point
    Lagrange interpolation. Its write position advances with the buffer's. */
struct DelayReader
{
    /** out[k] = the stored signal delaySeconds[k] (at least minimumDelay samples, at
        most the circle's length less maxCount less 3) plus 65 samples behind the sample
        written at the same moment. Advances by count. */
    void read (const float* delaySeconds, float* out, const DelayBuffer& buffer, int count) noexcept;

    /** read() with one delay for the whole block: the same output, with the delay's
        clamping and interpolation weights worked out once. A delay on a whole sample
        (a 0 ms setting) needs no interpolation at all. */
    void readConstant (float delaySeconds, float* out, const DelayBuffer& buffer, int count) noexcept;

    /** readConstant() here and on second (the other channel's reader, out to secondOut
        from secondBuffer) at once: where both circles are alike and read at the same
        place, their delay and taps are worked out once. The same output. */
    void readConstantPair (DelayReader& second, float delaySeconds, float* out, float* secondOut, const DelayBuffer& buffer,
                           const DelayBuffer& secondBuffer, int count) noexcept;

    /** The largest count read() is called with; bounds the longest delay so that a
        block never reaches past the circle whatever its length. */
    int maxCount = 64;
    int writePosition = 4;
    float sampleRate = 44100.0f;
    float minimumDelay = 64.0f;

private:
    /** readConstant() from each of channels alike circles into its out, with the delay
        and taps worked out once; false where there was nothing to read (no block, or a
        circle that holds nothing: its out silenced) and nothing moved on. */
    template <int channels>
    bool readConstantInto (float delaySeconds, const DelayBuffer* const* buffers, float* const* outs, int count) noexcept;

    /** A delay in samples, clamped into [minimumDelay, longest]; minimumDelay when not a number. */
    float delayInSamples (float seconds, float longest) const noexcept;

    /** The circle position of the newest tap for block sample k at a whole delay. */
    int position (int k, int whole, int length) const noexcept;
};
