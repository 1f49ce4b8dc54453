// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/modulation/CurveSequencer.h"
#include "engine/modulation/SequencerStage.h"

/** The motion sequencer of one MIDI voice with its clock, motion mode and settings.

    Motion modes: 0 runs by itself in time, 1 follows the host's beat grid, 2 advances on
    note triggers with a step counter shared by the voices, 3 starts from its first step at
    each note and plays once unless looping is on. */
class CurveSequencerStage : public SequencerStage
{
public:
    /** Setting kinds of the parameter map. */
    enum Setting
    {
        stateSetting = 0,
        randomnessSetting = 3,
        lengthSetting = 4
    };

    CurveSequencerStage();

    void prepare (double sampleRate) override;
    void setBlockCapacity (int samples) override;

    virtual void setStepValue (int step, float value);
    void setStepCurve (int step, int curve);

    /** Applies a parameter by its setting kind in the map; unknown indices are ignored. */
    void setParameter (int64_t parameterIndex, float value);

    void setModes (int motionMode, bool loop);
    int getMotionMode() const noexcept { return motionMode; }

    CurveSequencer& getSequencer() noexcept { return curveSequencer; }
    const float* getLevels() const noexcept { return levels.data(); }

    /** Gate of the last sample seen, for note-start detection across blocks. */
    bool previousGate = false;

private:
    CurveSequencer curveSequencer;
    int motionMode = 0;
    BlockBuffer levels;
};
