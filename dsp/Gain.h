// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "core/kernel/ProcessBlock.h"

#include <cstdint>
#include <cstring>
#include <memory>

/** The gain of a Gain unit, in decibels. */
struct GainParameters
{
    ParameterValue gainDb;
};

/** Applies a gain given in decibels, as one value for the block or per sample. */
class Gain : public MonoProcessBlock<GainParameters>
{
public:
    /** The factors last worked out for a block of decibels, for units that often meet the
        very same block one after another (voices whose volume follows one shared LFO):
        such a unit takes them rather than an exponential a sample again. It keeps a copy
        of the decibels, never a pointer, so nothing written afterwards can make it wrong.
        The units sharing it run on one thread. */
    struct SharedFactors
    {
        BlockBuffer decibels, factors;
        int count = 0; // samples held; 0 while it holds none

        /** Never on the audio thread. */
        void setCapacity (int samples)
        {
            decibels.setCapacity (samples);
            factors.setCapacity (samples);
            count = 0;
        }
    };

    Gain();

    void reset() override {}

    /** Sizes the per-sample factors for blocks of at most samples (longer ones are worked
        through in pieces of that length); not on the audio thread. */
    void setBlockCapacity (int samples);

    /** Multiplies the block in place by 10^(dB / 20). */
    void process (float* samples, int count, const GainParameters* parameters) override;

    /** process() on two channels at the same gain: the factors are worked out once, or
        taken from the shared ones where those came from the same decibels. */
    void processStereo (float* left, float* right, int count, const GainParameters* parameters);
    /** The per-sample factors processStereo multiplies both channels by, for decibels that
        move within the block; null where it takes another road (one factor, no buffer, a
        block longer than the unit's). Valid until the unit or its shared factors work
        out the next ones. */
    const float* stereoFactors (int count, const GainParameters* parameters);

    /** Per-sample factors of processStereo go through shared (null: none); it outlives the unit. */
    void shareFactors (SharedFactors* shared) noexcept { sharedFactors = shared; }

    /** The block the factors are worked out in, for units that run one after another and
        never inside each other's calls: they need one such block between them, not one
        each (null: the unit's own). It outlives the unit; setBlockCapacity sizes it. */
    void useScratch (BlockBuffer* scratch) noexcept { sharedScratch = scratch; }

    /** The factor process() applies for a buffer that holds db throughout the block. */
    static float settledFactor (float db) noexcept;

    /** settledFactor (db), kept from the unit's last one: a volume that did not move costs
        no exponential (a libm call, cold in a block that runs after the host's own work).
        Compared by bits, so a NaN or a zero's sign is kept as it came. */
    float heldSettledFactor (float db) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &db, sizeof bits);
        if (bits != heldDecibelBits)
        {
            heldFactor = settledFactor (db);
            heldDecibelBits = bits;
        }
        return heldFactor;
    }

private:
    /** process() for a gain that is not one buffered value over the block. */
    DK_OUT_OF_LINE void processUnsettled (float* samples, int count, const GainParameters* parameters);
    BlockBuffer& work() noexcept { return sharedScratch != nullptr ? *sharedScratch : factors; }

    BlockBuffer factors;
    BlockBuffer* sharedScratch = nullptr;
    SharedFactors* sharedFactors = nullptr;
    std::uint32_t heldDecibelBits = 0; // +0 dB's bits
    float heldFactor;
};
