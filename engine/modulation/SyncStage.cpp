// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/modulation/SyncStage.h"

#include <cmath>

void SyncStage::prepare (double sampleRate)
{
    clock.prepare (1, sampleRate);
}

void SyncStage::syncToHost (const PlayHeadValues& values)
{
    // One sync is a catch-up over itself alone: a stage that adds to the catch-up (the
    // sequencer's) then follows both with one override.
    const bool tempoValid = std::isfinite (values.tempo) && values.tempo > 0.0;
    catchUpWithHost (values, tempoValid ? values.tempo : 0.0, ! values.isPlaying, values.isPlaying && ! clock.isPlaying());
}

void SyncStage::catchUpWithHost (const PlayHeadValues& values, double validTempo, bool stopped, bool started)
{
    playing = values.isPlaying;
    if (validTempo > 0.0)
        tempo = validTempo;
    clock.setTempo (tempo);
    clock.setPosition (values.ppqPosition);
    if (started)
        clock.forgetLastTick();
    clock.setPlaying (values.isPlaying);
    if (stopped)
        clock.disarm();
}

int64_t SyncStage::settingKindOf (int64_t parameterIndex) const
{
    const auto found = parameterMap.find (parameterIndex);
    return found == parameterMap.end() ? -1 : found->second;
}
