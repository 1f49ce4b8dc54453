/*
 * Forwards the host's tempo and position to the driven sequencer and, when on, runs the clock that
 * writes the sequencer's step triggers.
 */
#include "engine/SequencerStage.h"

#include <algorithm>

void SequencerStage::syncToHost (const PlayHeadValues& values)
{
    SyncStage::syncToHost (values);
    sequencer.tempo = tempo;
    sequencer.position = values.ppqPosition;
}

void SequencerStage::process (float* out, int numSamples, int startSample, const float* stepsPerBeat)
{
    std::fill (out, out + numSamples, 0.0f);
    if (! on)
        return;

    // A null rate buffer falls back to 4 steps per beat; only the block's first value counts.
    const double steps = stepsPerBeat != nullptr ? (double) stepsPerBeat[0] : 4.0;
    clock.setStepsPerBeat (steps);
    sequencer.stepsPerBeat = steps;
    clock.process (getTriggers(), numSamples, startSample);
    sequencer.hostLocked = hostLocked == 1;
}
