#pragma once

#include "engine/Sequencer.h"
#include "engine/SyncStage.h"

/** A sync stage that drives a step sequencer: the sequencer follows the host's tempo and
    position, and the stage's clock writes its host-locked step triggers. */
class SequencerStage : public SyncStage
{
public:
    explicit SequencerStage (Sequencer& driven) : sequencer (driven) {}

    void syncToHost (const PlayHeadValues& values) override;

    /** Zeroes out; when on, runs the clock over numSamples into the trigger buffer with
        the steps per beat from the buffer's first value (4 without one). */
    virtual void process (float* out, int numSamples, int startSample, const float* stepsPerBeat);

    bool on = false;
    /** 1 when the sequencer follows the host's beat grid. */
    int hostLocked = 0;

protected:
    Sequencer& sequencer;
};
