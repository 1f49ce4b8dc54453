#pragma once

#include "core/kernel/ProcessBlock.h"
#include "dsp/Gain.h"

#include <memory>

/** A balance law: a positive pan lowers channel 0 (left) and leaves the others at full
    level, a negative pan lowers the others; at +-1 the lowered side is silent. */
class PanStage
{
public:
    PanStage();

    /** Multiplies n samples of a channel by its pan gains; a pan of 0 throughout the
        block does nothing. */
    void apply (float* samples, int n, int channel, const float* pan) noexcept;

private:
    std::unique_ptr<float[]> gains;
};

/** Pan, then volume in dB, both per sample. */
class VolumeAndPanStage
{
public:
    void apply (float* samples, int n, int channel, const float* volumeDb, const float* pan);

    PanStage& getPanStage() noexcept { return panStage; }
    Gain& getGain() noexcept { return gain; }

private:
    PanStage panStage;
    Gain gain;
};
