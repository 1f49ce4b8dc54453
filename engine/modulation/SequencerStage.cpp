// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/modulation/SequencerStage.h"

#include <algorithm>
#include <cmath>

void SequencerStage::catchUpWithHost (const PlayHeadValues& values, double validTempo, bool stopped, bool started)
{
    SyncStage::catchUpWithHost (values, validTempo, stopped, started);
    sequencer.tempo = tempo;
    sequencer.transportRunning = values.isPlaying;
    hostPosition = std::isfinite (values.ppqPosition) ? values.ppqPosition : 0.0;
}

void SequencerStage::process (float* out, int numSamples, int startSample, const float* stepsPerBeat)
{
    std::fill (out, out + numSamples, 0.0f);

    // The host gives the position of its whole block for every piece of it; a piece
    // further in starts that much later, unless the transport stands.
    const auto rate = sequencer.getSampleRate();
    const double offset = sequencer.transportRunning && rate > 0.0 ? (double) startSample * tempo / 60.0 / rate : 0.0;
    sequencer.position = hostPosition + offset;

    if (! on)
        return;

    const double steps = stepsPerBeat != nullptr ? (double) stepsPerBeat[0] : 4.0;
    clock.setStepsPerBeat (steps);
    sequencer.stepsPerBeat = steps;
    clock.process (getTriggers(), numSamples, startSample);
    sequencer.hostLocked = hostLocked == 1;
}
