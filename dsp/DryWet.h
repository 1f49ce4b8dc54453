// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "core/kernel/ProcessBlock.h"

#include <memory>

namespace DorvikDSP
{

/** The buffers and settings of the dry/wet crossfade of the main output.

    With both flags on (as built), both signals are at full level at 50 %, the wet
    signal fades in over 0..50 % and the dry signal fades out over 50..100 %, each
    along x^1.5. The kernel runs the mix through mix(). */
class DryWet : public ProcessBlock
{
public:
    DryWet();

    void reset() override {}

    /** Sizes the gain buffers for blocks of at most samples (longer ones are mixed in
        pieces of that length); not on the audio thread. */
    void setBlockCapacity (int samples);

    /** Computes the block's gains from the dry/wet amount in percent, then writes
        out = dry * dryGain + wet * wetGain. out may be dry or wet. A caller whose dry
        samples are all finite says so: an all-wet mix then leaves them unread wherever
        that gives the same bits. */
    void mix (const float* dry, const float* wet, float* out, int count, const ParameterValue& mixPercent, bool dryIsFinite = false);

    /** Fills mixBuffer, dryGainBuffer and wetGainBuffer for count samples. */
    void computeGains (const ParameterValue& mixPercent, int count);

private:
    DK_COLD void mixInPieces (const float* dry, const float* wet, float* out, int count, const ParameterValue& mixPercent,
                              bool dryIsFinite);
    /** Works out and keeps the gains of a settled mix that moved. */
    DK_COLD void settle (float value);
    /** A mix that moves within the block: gains sample by sample. */
    DK_OUT_OF_LINE void mixMoving (const float* dry, const float* wet, float* out, int count, const ParameterValue& mixPercent);

    /** The gains of the last settled mix, worked out once for as long as it holds. */
    float settledMix = 0.0f, settledDryGain = 0.0f, settledWetGain = 0.0f;
    bool settledKnown = false, settledDoubled = true, settledPower = true;

public:
    BlockBuffer mixBuffer;
    BlockBuffer dryGainBuffer;
    BlockBuffer wetGainBuffer;
    BlockBuffer exponentBuffer;
    bool doubledCrossfade = true;
    bool powerCurve = true;
};

} // namespace DorvikDSP
