// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/modulation/CurveSequencerStage.h"

#include <algorithm>
#include <cmath>

// Gives the stage its own CurveSequencer, handed to the SequencerStage base so the base's clock
// and host-following drive it, and keeps a levels buffer filled with 1 that getLevels exposes.
// prepare and setBlockCapacity size and prime everything before processing. setParameter routes a
// value by its setting kind in the parameter map. setModes turns one motion-mode number into the
// sequencer's flags and restarts it.
CurveSequencerStage::CurveSequencerStage()
    : SequencerStage (curveSequencer)
{
    std::fill (levels.data(), levels.data() + levels.capacity, 1.0f);
}

void CurveSequencerStage::setBlockCapacity (int samples)
{
    SequencerStage::setBlockCapacity (samples);
    levels.setCapacity (samples);
    // Refilled after every resize so the whole capacity reads 1 again.
    std::fill (levels.data(), levels.data() + levels.capacity, 1.0f);
}

void CurveSequencerStage::prepare (double sampleRate)
{
    // Prepares the clock through SyncStage, then the sequencer with one channel.
    SyncStage::prepare (sampleRate);
    curveSequencer.prepare (1, sampleRate);
}

void CurveSequencerStage::setStepValue (int step, float value)
{
    curveSequencer.setStepValue (step, value);
}

void CurveSequencerStage::setStepCurve (int step, int curve)
{
    curveSequencer.setStepCurve (step, curve);
}

void CurveSequencerStage::setParameter (int64_t parameterIndex, float value)
{
    // Rounded once for the integer kinds: 0.4 gives 0 and turns the stage off, 3.6 gives length 4,
    // and setLength still clamps to 1..16. Randomness takes the raw value.
    const auto whole = (int) std::lround (value);
    switch (settingKindOf (parameterIndex))
    {
        case stateSetting:
            on = whole != 0;
            break;
        case randomnessSetting:
            curveSequencer.randomness = value;
            break;
        case lengthSetting:
            curveSequencer.setLength (whole);
            break;
        default:
            break;
    }
}

void CurveSequencerStage::setModes (int newMotionMode, bool loop)
{
    motionMode = newMotionMode;
    // Mode 3 with loop false, for example, gives not host-locked, not free-running, no advance on
    // every trigger and its own counter, so it plays once. Every other mode loops.
    hostLocked = newMotionMode == 1 ? 1 : 0;
    curveSequencer.hostLocked = newMotionMode == 1;
    curveSequencer.freeRunning = newMotionMode == 0;
    curveSequencer.advanceOnAnyTrigger = newMotionMode != 3;
    curveSequencer.useSharedCounter = newMotionMode == 2;
    curveSequencer.loop = newMotionMode == 3 ? loop : true;
    // Restarting after the flags change sends the sequencer back to its start step under the new
    // mode.
    curveSequencer.restart();
}
