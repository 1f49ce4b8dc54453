// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "dsp/PhasorBase.h"

/** The phase offsets and shaping, and the frequency in Hz. */
struct PhasorParameters : PhasorOffsets
{
    ParameterValue frequency;
};

/** A phase rising from 0 towards 1 at a frequency in Hz, per channel. */
class Phasor : public PhasorBase<PhasorParameters>
{
public:
    void process (float* phase, int count, int channel, const PhasorParameters* parameters) override;

    /** first.process and second.process of one channel, each with its own call's output:
        two phases from per-sample rates run their running sums side by side. */
    static void processPair (Phasor& first, Phasor& second, float* firstPhase, float* secondPhase, int count, int channel,
                             const PhasorParameters& firstParameters, const PhasorParameters& secondParameters);

private:
    /** The steps after the running sum, out of line: a pair runs one copy of them twice. */
    DK_OUT_OF_LINE void finishFromRamp (float* phase, int count, int channel, const PhasorParameters& parameters);
    /** finishFromRamp's scaling, offset and wrap in one pass, eight samples a step, where the
        processor has AVX and no fixed offset and at most one offset buffer are set (an LFO's
        phase: every block of every patch with an LFO on runs it); false, having done
        nothing, elsewhere. The same operations on each sample, so the same bits. */
    bool finishFromRampWide (float* phase, int count, int channel, const PhasorParameters& parameters);
};
