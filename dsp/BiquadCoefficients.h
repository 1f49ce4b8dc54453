// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** The design of one second-order section.

    y = a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2: a* are the feed-forward and b* the
    feedback coefficients. Shared by the filters and the filter views, which draw the
    same responses. */
struct BiquadCoefficients
{
    enum Type
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2,
        notch = 3,
        peak = 4,
        lowShelf = 5,
        highShelf = 6,
        allPass = 7
    };

    /** Designs the section for this record's sampleRate. The resonance is in dB
        (Q = 10^(dB / 20)); the shelves take their gain from the resonance argument and
        use no Q. Unknown types, a sample rate of 0 or less and designs that cannot be
        normalised leave the record unchanged. */
    void calculate (float cutoffHz, float resonanceDb, float gainDb, int type);

    float sampleRate = 44100.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a0 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
};
