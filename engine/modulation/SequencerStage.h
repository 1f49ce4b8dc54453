// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/modulation/Sequencer.h"
#include "engine/modulation/SyncStage.h"

/** A sync stage that drives a step sequencer: the sequencer follows the host's tempo and
    position, and the stage's clock writes its host-locked step triggers. */
class SequencerStage : public SyncStage
{
public:
    explicit SequencerStage (Sequencer& driven) : sequencer (driven) {}

    void catchUpWithHost (const PlayHeadValues& values, double validTempo, bool stopped, bool started) override;

    /** Zeroes out and places the sequencer at startSample inside the host block (as the
        clock places itself), so a block cut into pieces plays like the whole block; when
        on, runs the clock over numSamples into the trigger buffer with the steps per beat
        from the buffer's first value (4 without one). */
    virtual void process (float* out, int numSamples, int startSample, const float* stepsPerBeat);

    bool on = false;
    /** 1 when the sequencer follows the host's beat grid. */
    int hostLocked = 0;

protected:
    Sequencer& sequencer;
    /** Quarter notes at the start of the host block. */
    double hostPosition = 0.0;
};
