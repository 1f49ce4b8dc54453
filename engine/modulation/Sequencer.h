// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"

#include <array>

/** The step-sequencer base: which step plays, how many steps are in use, and the
    beat clock it follows. CurveSequencer adds the curves between the steps. */
class Sequencer : public ProcessBlock
{
public:
    static constexpr int maxSteps = 16;

    /** Back to the start step. */
    virtual void restart()
    {
        currentStep = startStep;
        triggerCount = 0;
    }

    /** Steps in use; kept within 1..16 so step arithmetic never leaves the table. */
    void setLength (int steps) noexcept { length = steps < 1 ? 1 : (steps > maxSteps ? maxSteps : steps); }
    int getLength() const noexcept { return length; }

    int getCurrentStep() const noexcept { return currentStep; }

    int startStep = -1;
    bool hostLocked = true;
    float randomness = 0.0f;
    int triggerDivider = 1;
    std::array<float, maxSteps> stepValues {};
    double stepsPerBeat = 4.0;
    double position = 0.0;
    double tempo = 120.0;
    /** The host transport runs; while it stands a host-locked position stands too. */
    bool transportRunning = true;

protected:
    int currentStep = -1;
    int length = maxSteps;
    int triggerCount = 0;
};
