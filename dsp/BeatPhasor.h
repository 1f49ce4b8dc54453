// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dsp/PhasorBase.h"

/** The phase offsets and shaping, and whether to follow the host's position. */
struct BeatPhasorParameters : PhasorOffsets
{
    bool followHost = false;
};

/** A phase whose cycle lasts rate bars: locked to the host's position while the
    transport runs and followHost is set, otherwise running at the host's tempo. */
class BeatPhasor : public PhasorBase<BeatPhasorParameters>
{
public:
    BeatPhasor();

    void setBlockCapacity (int samples) override;
    void process (float* phase, int count, int channel, const BeatPhasorParameters* parameters) override;

    float rate = 1.0f;
    float beatsPerBar = 4.0f;
    /** Written by the owner before every block. */
    double hostPosition = 0.0;
    double beatsPerSecond = 2.0;
    bool playing = false;

private:
    std::unique_ptr<float[]> workBuffer;
};
