// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "dsp/Gain.h"

#include <algorithm>
#include <memory>

/** A balance law: a positive pan lowers channel 0 (left) and leaves the others at full
    level, a negative pan lowers the others; at +-1 the lowered side is silent. */
class PanStage
{
public:
    PanStage();

    /** Sizes the gains for blocks of at most samples; not on the audio thread. */
    void setBlockCapacity (int samples);

    /** Multiplies n samples of a channel by its pan gains; a pan of 0 throughout the
        block does nothing. */
    void apply (float* samples, int n, int channel, const float* pan) noexcept;

    /** The law for one channel at one pan value. */
    static float gainFor (int channel, float pan) noexcept { return std::clamp (channel == 0 ? 1.0f - pan : 1.0f + pan, 0.0f, 1.0f); }

    /** The gains are worked out in scratch instead of the stage's own block (null: its
        own), as Gain::useScratch; setBlockCapacity sizes it. */
    void useScratch (BlockBuffer* scratch) noexcept { sharedScratch = scratch; }

private:
    BlockBuffer& work() noexcept { return sharedScratch != nullptr ? *sharedScratch : gains; }

    BlockBuffer gains;
    BlockBuffer* sharedScratch = nullptr;
};

/** Pan, then volume in dB, both per sample. */
class VolumeAndPanStage
{
public:
    void apply (float* samples, int n, int channel, const float* volumeDb, const float* pan);

    /** apply() on channels 0 and 1 at once. */
    void applyStereo (float* left, float* right, int n, const float* volumeDb, const float* pan);

    /** Blocks of at most samples; not on the audio thread. */
    void setBlockCapacity (int samples)
    {
        panStage.setBlockCapacity (samples);
        gain.setBlockCapacity (samples);
    }

    /** The pan's gains and the volume's factors go through scratch (null: their own): each
        is used up before the other is worked out. */
    void useScratch (BlockBuffer* scratch) noexcept
    {
        panStage.useScratch (scratch);
        gain.useScratch (scratch);
    }

    PanStage& getPanStage() noexcept { return panStage; }
    Gain& getGain() noexcept { return gain; }

private:
    PanStage panStage;
    Gain gain;
};
